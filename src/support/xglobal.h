// The process-wide logger xGlobal: one log file open at a time, UTF-16LE lines stamped
// with UTC + 3 hours; also the two "updater" callbacks of silent command-line work.
// Every writer does nothing while no log is open. Texts are never used as templates.
#pragma once
#include <atomic>
#include <cstdint>

#include "abi/callconv.h"
#include "base/wformat.h"
#include "base/wstring.h"

namespace salvor::xGlobal {

typedef void(SALVOR_CDECL* TextCallback)(const char16_t* text);
typedef void(SALVOR_CDECL* ProgressCallback)(const char16_t* text, uint32_t percent);

// (Re)opens the log: `path`, kept and appended to, or when empty the default log
// GetTempDirectory() + LogHandle() + "_dspch.log", truncated. Writes the start-up blocks,
// stores the callbacks and reports ("Begin", 1). A non-zero `startup` also runs the
// start-up initialisation. A log that cannot be opened throws FileErrorException.
void InitUpdater(const WString& path, TextCallback text, ProgressCallback progress, int32_t startup);
// Reports ("End", 100) unless already reported, closes the log.
void DeinitUpdater();

bool IsLogOpen();
// Failures of a normal line are swallowed; an error line that cannot be written throws
// FileErrorException.
void Write(const WString& text);
void WriteError(const WString& text);
// "<<<Exception>>> : func: <description>", then the file is committed at once.
void WriteException(const WString& functionDescription);

// Formats only while a log is open.
template <typename... Args>
void WriteFormat(WFormatString<std::type_identity_t<Args>...> fmt, const Args&... args) {
  if (IsLogOpen()) Write(WFormat(fmt, args...));
}
template <typename... Args>
void WriteErrorFormat(WFormatString<std::type_identity_t<Args>...> fmt, const Args&... args) {
  if (IsLogOpen()) WriteError(WFormat(fmt, args...));
}

// The machine and the version blocks that open every log.
void WriteMachineInfo();
void WriteVersionInfo();

// To the progress callback only when `percent` exceeds the last one handed over.
void UpdateProgress(const WString& text, uint32_t percent);
// Whether the open updater was given a progress callback (command-line work).
bool HasProgressCallback();
void UpdateStatus(const WString& text);

// Directory + LogHandle() + "_dspch_{" + file name + "}_unicode.log".
WString MakeSourceLogPath(const WString& sourcePath);
// The default log directory, created; "Error while getting temp directory" on failure.
WString GetTempDirectory();

WString LogHandle();
void SetLogHandle(const WString& handle);

// Lines the parse engine's status callback has sent since the last InitUpdater.
std::atomic<uint32_t>& StatusLineCounter();
// Whether the open updater was given a text callback (command-line work).
bool HasTextCallback();

// What a non-zero start-up switch of InitUpdater runs (the common library's start-up
// initialisation registers itself here, which keeps the logger free of its users).
using StartupInitializer = void (*)();
void SetStartupInitializer(StartupInitializer initializer);

}  // namespace salvor::xGlobal
