// Test helpers of the engine's users: the scripted engine (or one of its variants)
// loaded by full path, so the connector's load by bare module name finds it; the
// environment scenario; a log opened on a scratch file and read back line by line.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/wstring.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "support/xglobal.h"

namespace salvor::testing_support {

inline bool OnWindows() { return std::filesystem::path::preferred_separator == L'\\'; }

// "" is the full engine; "without-RunUGParse" and the like are its variants.
inline std::filesystem::path ScriptedEngineFile(const std::string& variant) {
  std::filesystem::path dir =
      std::filesystem::path(os::ExecutablePath()).parent_path().parent_path() / "engines" / "scripted";
  if (!variant.empty()) dir /= variant;
  return dir / (OnWindows() ? "kqdemo.dll" : "libkqdemo.so");
}

// Holds one engine loaded by full path for the length of a test.
class LoadedEngine {
 public:
  explicit LoadedEngine(const std::string& variant)
      : handle_(os::LoadModuleFromPath(ScriptedEngineFile(variant).u16string())) {}
  ~LoadedEngine() { os::UnloadModule(handle_); }
  LoadedEngine(const LoadedEngine&) = delete;
  LoadedEngine& operator=(const LoadedEngine&) = delete;
  os::ModuleHandle handle() const { return handle_; }

 private:
  os::ModuleHandle handle_;
};

class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> n{0};
    path_ = std::filesystem::temp_directory_path() /
            // The process id too: under the sanitizers parallel test processes place their
            // fixtures at one address, and their time-based seeds can meet.
            ("salvor-engine-users-" + std::to_string(os::CurrentProcessId()) + "-" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             std::to_string(n++) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

// The folder a recovery made in `out`: it makes one, named after the source and the time.
inline std::filesystem::path DatedFolderIn(const std::filesystem::path& out) {
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(out)) return e.path();
  return {};
}

// Names the environment scenario of the engine's path-less exports for one test.
class EnvironmentScenario {
 public:
  explicit EnvironmentScenario(const std::filesystem::path& file) {
    setting_ = "SALVOR_SCRIPTED_ENV=" + file.string();
    putenv(setting_.data());
  }
  ~EnvironmentScenario() {
    static std::string clear = "SALVOR_SCRIPTED_ENV=";
    putenv(clear.data());
  }

 private:
  static inline std::string setting_;
};

inline std::u16string ReadUtf16File(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  return text;
}

// One log line as a test compares it: its text (without stamp and closing " \n"), with
// "ERROR: " in front of an error line's text.
inline std::vector<std::string> LogLinesOf(const std::filesystem::path& path) {
  const std::u16string text = ReadUtf16File(path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // A line ends at " \n" followed by the next stamp, so texts with a line feed stay whole.
    size_t end = text.find(u" \n[", start);
    end = end == std::u16string::npos ? text.size() : end + 2;
    std::u16string line = text.substr(start, end - start);
    start = end;
    const bool error = line.rfind(u"[", 0) == 0 && line.find(u"][ERROR] ") == 9;
    const size_t close = error ? 18 : line.find(u"] ");
    if (close == std::u16string::npos) continue;
    std::u16string body = line.substr(error ? close : close + 2);
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, u" \n") == 0) body.resize(body.size() - 2);
    lines.push_back((error ? "ERROR: " : "") + Utf16ToUtf8(body));
  }
  return lines;
}

// Opens a log on a scratch file for one test, closes it at the end.
class ScratchLog {
 public:
  ScratchLog() : file_(folder_.path() / "test.log") {
    xGlobal::InitUpdater(WString(file_.u16string()), nullptr, nullptr, 0);
  }
  ~ScratchLog() { xGlobal::DeinitUpdater(); }
  // Closes the log and reads what it holds.
  std::vector<std::string> Close() {
    xGlobal::DeinitUpdater();
    return LogLinesOf(file_);
  }

 private:
  ScratchFolder folder_;
  std::filesystem::path file_;
};

// Whether `expected` appears in `lines` as one run of consecutive lines.
inline bool HasRun(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  if (expected.size() > lines.size()) return false;
  for (size_t i = 0; i + expected.size() <= lines.size(); ++i) {
    if (std::equal(expected.begin(), expected.end(), lines.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  }
  return false;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "  " + l + "\n";
  return out;
}

}  // namespace salvor::testing_support
