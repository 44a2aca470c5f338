// The exported entry points that register the host, carry the query protocol and set
// the plug-in up, as a host resolves them by name. All are cdecl.
#pragma once
#include <cstdint>

#include "abi/callconv.h"

namespace salvor::abi {

// Called once for every hand-over of a query (an xBaseQuery, see query_layout.h).
typedef void(SALVOR_CDECL* HostCallback)(uint32_t cookie, void* query);
// The two callbacks given to DllInitialize for silent command-line work.
typedef void(SALVOR_CDECL* HostTextCallback)(const char16_t* text);
typedef void(SALVOR_CDECL* HostProgressCallback)(const char16_t* text, uint32_t percent);

typedef int32_t(SALVOR_CDECL* DllInitializeFn)(const char16_t* workingDirectory, HostTextCallback text,
                                               HostProgressCallback progress);
typedef void(SALVOR_CDECL* SetLogPathFn)(const char16_t* logPath);
typedef void(SALVOR_CDECL* SetBreakFlagFn)(const uint8_t* breakFlag);
typedef void(SALVOR_CDECL* UseExternStatusStringsFn)(uint8_t use);
typedef void(SALVOR_CDECL* SetOutputFormatFn)(const char16_t* format);
typedef void(SALVOR_CDECL* SetExternalDataSourceFn)();
typedef int32_t(SALVOR_CDECL* RegisterServerFn)(HostCallback callback, uint32_t cookie);
typedef int32_t(SALVOR_CDECL* PostQueryFn)(uint32_t type, const void* record);
typedef int32_t(SALVOR_CDECL* UnRegisterServerFn)();

}  // namespace salvor::abi
