// The process-wide logger xGlobal: one log file open at a time, UTF-16LE lines stamped
// with UTC + 3 hours; also the two "updater" callbacks of silent command-line work.
// Every writer does nothing while no log is open. Texts are never used as templates.
#pragma once
#include <cstdint>

#include "abi/callconv.h"
#include "base/wformat.h"
#include "base/wstring.h"

namespace salvor::xGlobal {

typedef void(SALVOR_CDECL* TextCallback)(const char16_t* text);
typedef void(SALVOR_CDECL* ProgressCallback)(const char16_t* text, uint32_t percent);

void InitUpdater(const WString& path, TextCallback text, ProgressCallback progress, int32_t startup);
void DeinitUpdater();

bool IsLogOpen();
void Write(const WString& text);
void WriteError(const WString& text);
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

void UpdateProgress(const WString& text, uint32_t percent);
void UpdateStatus(const WString& text);

WString MakeSourceLogPath(const WString& sourcePath);
WString GetTempDirectory();

WString LogHandle();
void SetLogHandle(const WString& handle);

}  // namespace salvor::xGlobal
