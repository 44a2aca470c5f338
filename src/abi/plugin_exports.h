// The plug-in's exported entry points as a host calls them, and the callbacks a host
// gives it. Every one is cdecl; wide strings are zero-terminated UTF-16 owned by the
// caller. A host resolves them by these names.
#pragma once
#include <cstdint>

#include "abi/callconv.h"

namespace salvor::abi {

// Callbacks of the host.
typedef void(SALVOR_CDECL* HostTextCallback)(const char16_t* text);
typedef void(SALVOR_CDECL* HostProgressCallback)(const char16_t* text, uint32_t percent);
// Called once for every hand-over of a query object (abi/query_layout.h); the result is ignored.
typedef void(SALVOR_CDECL* HostQueryCallback)(uint32_t cookie, void* query);

// Set-up and the message protocol.
typedef int32_t(SALVOR_CDECL* DllInitializeFn)(const char16_t* workingDirectory, HostTextCallback text,
                                               HostProgressCallback progress);
typedef void(SALVOR_CDECL* SetLogPathFn)(const char16_t* path);
typedef void(SALVOR_CDECL* SetBreakFlagFn)(const uint8_t* breakFlag);  // read, never written
typedef void(SALVOR_CDECL* UseExternStatusStringsFn)(uint8_t use);
typedef void(SALVOR_CDECL* SetOutputFormatFn)(const char16_t* format);
typedef void(SALVOR_CDECL* SetExternalDataSourceFn)();  // its arguments are ignored
typedef int32_t(SALVOR_CDECL* RegisterServerFn)(HostQueryCallback callback, uint32_t cookie);
typedef int32_t(SALVOR_CDECL* PostQueryFn)(int32_t type, void* record);  // 0 queued, -1 failed
typedef int32_t(SALVOR_CDECL* UnRegisterServerFn)();
// Command-line recovery and drives.
typedef int32_t(SALVOR_CDECL* CheckCommandLineParamsFn)(uint32_t* mask, const void* parameters, int32_t count);
typedef int32_t(SALVOR_CDECL* FileRecoverFn)(const char16_t* source, const char16_t* outputFolder,
                                             const char* unused);
// What FileRecover returns.
enum FileRecoverResult : int32_t {
  kFileRecoverDone = 0,
  kFileRecoverFailed = -2,       // not set up, no source, the engine not loaded, any other failure
  kFileRecoverNoData = -3,       // the parse found nothing to recover
  kFileRecoverCannotWrite = -20,  // the output could not be written (a full disk); what was written stays
  kFileRecoverCancelled = -1000,  // the break flag was set
};
typedef uint8_t(SALVOR_CDECL* GetDrivesFn)(void* driveRecords);

inline constexpr const char* kExportDllInitialize = "DllInitialize";
inline constexpr const char* kExportSetLogPath = "SetLogPath";
inline constexpr const char* kExportSetBreakFlag = "SetBreakFlag";
inline constexpr const char* kExportUseExternStatusStrings = "UseExternStatusStrings";
inline constexpr const char* kExportSetOutputFormat = "SetOutputFormat";
inline constexpr const char* kExportSetExternalDataSource = "SetExternalDataSource";
inline constexpr const char* kExportRegisterServer = "RegisterServer";
inline constexpr const char* kExportPostQuery = "PostQuery";
inline constexpr const char* kExportUnRegisterServer = "UnRegisterServer";
inline constexpr const char* kExportCheckCommandLineParams = "CheckCommandLineParams";
inline constexpr const char* kExportFileRecover = "FileRecover";
inline constexpr const char* kExportGetDrives = "GetDrives";

}  // namespace salvor::abi
