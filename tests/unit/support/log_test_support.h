// Helpers of the logger tests: scratch directories, reading a log back, and an opener
// that watches (or breaks) the file under the log.
#pragma once
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/wstring.h"
#include "platform/process.h"
#include "support/log_committer.h"
#include "support/log_file.h"

namespace salvor::testing_support {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    static std::atomic<int> n{0};
    path_ = std::filesystem::temp_directory_path() /
            // The process id too: parallel test processes may place their fixtures at the
            // same address (no address randomisation under the sanitizers).
            ("salvor-support-" + std::to_string(os::CurrentProcessId()) + "-" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             std::to_string(n++) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  // The directory as the system's text, with its trailing separator.
  WString text() const { return WString((path_ / "").u16string()); }
  WString file(const char* name) const { return WString((path_ / name).u16string()); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::u16string ReadUtf16(const std::filesystem::path& path, bool* hadMark = nullptr) {
  const std::string bytes = ReadBytes(path);
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  const bool mark = !text.empty() && text[0] == 0xFEFF;
  if (hadMark != nullptr) *hadMark = mark;
  return mark ? text.substr(1) : text;
}

inline std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') {
      lines.emplace_back(text.substr(start, i - start + 1));
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The text of a log line without its stamp "[hh:mm:ss] " and its closing " \n".
inline std::u16string LineText(std::u16string_view line) {
  const size_t close = line.find(u"] ");
  if (close == std::u16string_view::npos || line.size() < close + 4) return std::u16string(line);
  return std::u16string(line.substr(close + 2, line.size() - close - 4));
}

// Every write and flush of the file under the log and every event of its committer, in
// order: 'w' a write, 'F' a flush; 'R' a request, 'S'/'E' a background commit's start and
// end, 'N'/'n' an immediate commit's start and end. Writers and the committer's thread
// append to it, hence the lock.
struct FileEvents {
  static FileEvents& Get() {
    static FileEvents events;
    return events;
  }
  void Add(char event) {
    std::lock_guard hold(lock);
    trace += event;
  }
  std::string Trace() {
    std::lock_guard hold(lock);
    return trace;
  }
  void Clear() {
    std::lock_guard hold(lock);
    trace.clear();
    backgroundStarts.clear();
    requests.clear();
  }
  std::mutex lock;
  std::string trace;
  std::vector<LogCommitClock::time_point> backgroundStarts;  // the committer's readings
  std::vector<LogCommitClock::time_point> requests;
  std::atomic<bool> failWrites{false};
};

// The events of `trace` among `kinds`, in order.
inline std::string Only(const std::string& trace, std::string_view kinds) {
  std::string kept;
  for (char c : trace)
    if (kinds.find(c) != std::string_view::npos) kept += c;
  return kept;
}

class WatchedLogFile final : public LogFile {
 public:
  explicit WatchedLogFile(std::unique_ptr<LogFile> inner) : inner_(std::move(inner)) {}
  bool Write(const void* data, uint32_t bytes) override {
    if (FileEvents::Get().failWrites) return false;
    FileEvents::Get().Add('w');
    return inner_->Write(data, bytes);
  }
  bool Flush() override {
    FileEvents::Get().Add('F');
    return inner_->Flush();
  }
  uint64_t Size() override { return inner_->Size(); }
  uint32_t LastError() const override { return FileEvents::Get().failWrites ? 112 : inner_->LastError(); }

 private:
  std::unique_ptr<LogFile> inner_;
};

inline std::unique_ptr<LogFile> OpenWatched(const WString& path, LogOpenMode mode, uint32_t* error) {
  auto inner = OpenSystemLogFile(path, mode, error);
  if (!inner) return nullptr;
  return std::make_unique<WatchedLogFile>(std::move(inner));
}

inline void WatchCommit(LogCommitEvent event, LogCommitClock::time_point at) {
  FileEvents& events = FileEvents::Get();
  std::lock_guard hold(events.lock);
  switch (event) {
    case LogCommitEvent::Request:
      events.trace += 'R';
      events.requests.push_back(at);
      break;
    case LogCommitEvent::BackgroundStart:
      events.trace += 'S';
      events.backgroundStarts.push_back(at);
      break;
    case LogCommitEvent::BackgroundEnd: events.trace += 'E'; break;
    case LogCommitEvent::ImmediateStart: events.trace += 'N'; break;
    case LogCommitEvent::ImmediateEnd: events.trace += 'n'; break;
  }
}

// Installs the watching opener and the commit watch for one test.
class WatchFileEvents {
 public:
  WatchFileEvents() : previous_(SetLogFileOpener(&OpenWatched)), previousWatch_(SetLogCommitWatch(&WatchCommit)) {
    FileEvents::Get().Clear();
  }
  ~WatchFileEvents() {
    SetLogCommitWatch(previousWatch_);
    SetLogFileOpener(previous_);
    FileEvents::Get().Clear();
    FileEvents::Get().failWrites = false;
  }

 private:
  LogFileOpener previous_;
  LogCommitWatch previousWatch_;
};

}  // namespace salvor::testing_support
