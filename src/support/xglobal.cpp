#include "support/xglobal.h"

#include <bit>
#include <memory>
#include <mutex>

#include "base/failures.h"
#include "platform/clock.h"
#include "support/directories.h"
#include "support/log_committer.h"
#include "support/log_directory.h"
#include "support/log_file.h"
#include "support/log_line.h"
#include "base/source_log_name.h"
#include "support/startup_blocks.h"

// The log is UTF-16LE: the characters are written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace salvor::xGlobal {
namespace {

constexpr uint32_t kNormalLineFlush = 20;
constexpr uint32_t kErrorLineFlush = 50;
constexpr char16_t kByteOrderMark = 0xFEFF;

struct Logger {
  std::recursive_mutex fileLock;  // the file object: each line's write, open, close
  std::shared_ptr<LogFile> file;
  // Commits off the writing threads; shared so that a commit at once needs no lock.
  std::shared_ptr<LogCommitter> committer;
  WString path;
  std::atomic<bool> open{false};
  uint32_t lineCounter = 0;  // under fileLock

  std::mutex handleLock;
  WString handle;

  std::atomic<TextCallback> text{nullptr};
  std::atomic<ProgressCallback> progress{nullptr};
  std::atomic<uint32_t> lastPercent{0};
  std::atomic<uint32_t> statusLines{0};
  std::atomic<StartupInitializer> startup{nullptr};
};

Logger& State() {
  static Logger* logger = new Logger;  // never destroyed: threads may log during exit
  return *logger;
}

// `open` is left to the callers: a reopening keeps it set, so no writer drops its line.
void CloseFile(Logger& s) {
  if (s.committer) s.committer->Close();
  s.committer.reset();
  s.file.reset();
  s.path.clear();
  s.lineCounter = 0;
}

// Writes one line; false when the system did not take all of it.
bool WriteLine(LogLineKind kind, const WString& text, uint32_t* error) {
  Logger& s = State();
  if (!s.open) return true;
  const WString line = FormatLogLine(kind, os::UtcNow(), text);
  std::lock_guard<std::recursive_mutex> hold(s.fileLock);
  if (!s.file) return true;
  if (!s.file->Write(line.c_str(), static_cast<uint32_t>(line.length()) * sizeof(char16_t))) {
    *error = s.file->LastError();
    return false;
  }
  // Equality with the shared counter, as the field's logs have it: once error lines have
  // carried it past 20, normal lines stop committing until it reaches 50.
  ++s.lineCounter;
  if (s.lineCounter == (kind == LogLineKind::Error ? kErrorLineFlush : kNormalLineFlush)) {
    s.committer->Request();
    s.lineCounter = 0;
  }
  return true;
}

// A given log is kept and appended to (logs accumulate over runs); the default one is new.
void OpenFile(Logger& s, const WString& path, bool isDefaultLog) {
  uint32_t error = 0;
  std::unique_ptr<LogFile> file;
  if (!isDefaultLog) {
    SetAsideLargeLog(path);
    file = OpenLogFile(path, LogOpenMode::AppendExisting, &error);
    if (!file) file = OpenLogFile(path, LogOpenMode::OpenOrCreate, &error);
  } else {
    file = OpenLogFile(path, LogOpenMode::CreateTruncate, &error);
  }
  if (!file) throw FileErrorException(path, error);
  if (file->Size() == 0 && !file->Write(&kByteOrderMark, sizeof kByteOrderMark))
    throw FileErrorException(path, file->LastError());
  s.file = std::move(file);
  s.committer = std::make_shared<LogCommitter>(s.file);
  s.path = path;
  s.lineCounter = 0;
  s.open = true;
}

}  // namespace

void InitUpdater(const WString& path, TextCallback text, ProgressCallback progress, int32_t startup) {
  Logger& s = State();
  try {
    s.statusLines = 0;
    s.lastPercent = 0;
    {
      std::lock_guard<std::recursive_mutex> hold(s.fileLock);
      CloseFile(s);
      try {
        if (path.empty()) OpenFile(s, GetTempDirectory() + LogHandle() + u"_dspch.log", true);
        else OpenFile(s, path, false);
      } catch (...) {
        s.open = false;
        throw;
      }
      WriteMachineInfo();
      WriteVersionInfo();
    }
    s.text = text;
    s.progress = progress;
    if (progress != nullptr && s.lastPercent < 1) {
      progress(u"Begin", 1);
      s.lastPercent = 1;
    }
    if (startup != 0) {
      if (const StartupInitializer run = s.startup.load()) run();
    }
  } catch (const FileErrorException&) {
    WriteException(u"xGlobal::InitUpdater");
    throw;
  } catch (const CommonException&) {
    WriteException(u"xGlobal::InitUpdater");
    throw;
  }
}

void DeinitUpdater() {
  Logger& s = State();
  try {
    const ProgressCallback progress = s.progress.load();
    if (progress != nullptr && s.lastPercent < 100) {
      progress(u"End", 100);
      s.lastPercent = 100;
    }
    std::lock_guard<std::recursive_mutex> hold(s.fileLock);
    s.open = false;
    CloseFile(s);
  } catch (const FileErrorException&) {
    WriteException(u"xGlobal::DeinitUpdater");
    throw;
  } catch (const CommonException&) {
    WriteException(u"xGlobal::DeinitUpdater");
    throw;
  }
}

bool IsLogOpen() { return State().open; }

void Write(const WString& text) {
  try {
    uint32_t error = 0;
    WriteLine(LogLineKind::Normal, text, &error);
  } catch (...) {
    // A log line never makes the work it describes fail.
  }
}

void WriteError(const WString& text) {
  uint32_t error = 0;
  if (!WriteLine(LogLineKind::Error, text, &error)) {
    WString path;
    {
      std::lock_guard<std::recursive_mutex> hold(State().fileLock);
      path = State().path;
    }
    throw FileErrorException(path, error);
  }
}

void WriteException(const WString& functionDescription) {
  Logger& s = State();
  if (!s.open) return;
  try {
    Write(WFormat(u"<<<Exception>>> : func: %s", functionDescription));
    std::shared_ptr<LogCommitter> committer;
    {
      std::lock_guard<std::recursive_mutex> hold(s.fileLock);
      committer = s.committer;
    }
    if (committer) committer->CommitNow();
  } catch (...) {
    // As for any normal line.
  }
}

void WriteMachineInfo() {
  if (!IsLogOpen()) return;
  for (const WString& line : MachineInfoLines(ReadMachineFacts(), BuildDate(), BuildTime())) Write(line);
}

void WriteVersionInfo() {
  for (const WString& line : VersionInfoLines()) Write(line);
}

void UpdateProgress(const WString& text, uint32_t percent) {
  Logger& s = State();
  const ProgressCallback progress = s.progress.load();
  if (progress == nullptr || percent <= s.lastPercent) return;
  progress(text.c_str(), percent);
  s.lastPercent = percent;
}

bool HasProgressCallback() { return State().progress.load() != nullptr; }

void UpdateStatus(const WString& text) {
  if (const TextCallback callback = State().text.load()) callback(text.c_str());
}

WString MakeSourceLogPath(const WString& sourcePath) {
  return LogDirectory() + SourceLogFileName(LogHandle(), sourcePath);
}

WString GetTempDirectory() {
  try {
    WString directory;
    const std::optional<WString> working = GivenWorkingDirectory();
    if (working && IsExistingDirectory(*working)) {
      directory = *working;
      if (!EndsWithSeparator(directory)) directory += u'\\';
    } else {
      directory = LogDirectory();
    }
    CreateDirectories(directory);
    return directory;
  } catch (...) {
    return WString(u"Error while getting temp directory");
  }
}

WString LogHandle() {
  Logger& s = State();
  std::lock_guard<std::mutex> hold(s.handleLock);
  return s.handle;
}

void SetLogHandle(const WString& handle) {
  Logger& s = State();
  std::lock_guard<std::mutex> hold(s.handleLock);
  s.handle = handle;
}

std::atomic<uint32_t>& StatusLineCounter() { return State().statusLines; }

void SetStartupInitializer(StartupInitializer initializer) { State().startup = initializer; }

bool HasTextCallback() { return State().text.load() != nullptr; }

}  // namespace salvor::xGlobal
