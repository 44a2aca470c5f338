// The exported functions that register the host, carry the query protocol and set the
// plug-in up; their types are the ones a host resolves (abi/plugin_exports.h).
#pragma once
#include <cstdint>

#include "abi/plugin_exports.h"

extern "C" {
int32_t SALVOR_CDECL DllInitialize(const char16_t* workingDirectory, salvor::abi::HostTextCallback text,
                                   salvor::abi::HostProgressCallback progress);
void SALVOR_CDECL SetLogPath(const char16_t* logPath);
void SALVOR_CDECL SetBreakFlag(const uint8_t* breakFlag);
void SALVOR_CDECL UseExternStatusStrings(uint8_t use);
void SALVOR_CDECL SetOutputFormat(const char16_t* format);
void SALVOR_CDECL SetExternalDataSource();
int32_t SALVOR_CDECL RegisterServer(salvor::abi::HostQueryCallback callback, uint32_t cookie);
int32_t SALVOR_CDECL PostQuery(int32_t type, void* record);
int32_t SALVOR_CDECL UnRegisterServer();
}

// Each signature is the one a host resolves: a mismatch fails to compile here.
namespace salvor::exports_check {
inline constexpr abi::DllInitializeFn kDllInitialize = &DllInitialize;
inline constexpr abi::SetLogPathFn kSetLogPath = &SetLogPath;
inline constexpr abi::SetBreakFlagFn kSetBreakFlag = &SetBreakFlag;
inline constexpr abi::UseExternStatusStringsFn kUseExternStatusStrings = &UseExternStatusStrings;
inline constexpr abi::SetOutputFormatFn kSetOutputFormat = &SetOutputFormat;
inline constexpr abi::SetExternalDataSourceFn kSetExternalDataSource = &SetExternalDataSource;
inline constexpr abi::RegisterServerFn kRegisterServer = &RegisterServer;
inline constexpr abi::PostQueryFn kPostQuery = &PostQuery;
inline constexpr abi::UnRegisterServerFn kUnRegisterServer = &UnRegisterServer;
}  // namespace salvor::exports_check
