// The exported functions of product information and command-line recovery; their types
// are the ones a host resolves (abi/product_exports.h, abi/plugin_exports.h).
#pragma once
#include <cstdint>

#include "abi/plugin_exports.h"
#include "abi/product_exports.h"

extern "C" {
// Returns the bytes copied: 24 for a size of 100, 10 for a size of 10, 0 for a null buffer.
int32_t SALVOR_CDECL GetFileExtensions(char** buffer, int32_t size);
void SALVOR_CDECL GetSupportedExtensions(char16_t* buffer);
// Takes over the caller's reference to key even when it answers 0; on 1 the old text is released
// and replaced.
uint8_t SALVOR_CDECL GetProductString(char16_t* key, char16_t** text);
void SALVOR_CDECL GetProductFeature(void* memory);
int32_t SALVOR_CDECL GetProductCode();
int32_t SALVOR_CDECL GetDllVersion();
int32_t SALVOR_CDECL GetIconList(uint32_t* icons, int32_t capacity);
uint8_t SALVOR_CDECL GetAssociatedFiles(const char16_t* path, void* value);
int32_t SALVOR_CDECL RecoveryReport(char16_t*** first, char16_t*** second, char16_t*** third, char16_t*** fourth);
// Bits are added to the mask: a count of 3 sets 7, and 32 or more sets all.
int32_t SALVOR_CDECL CheckCommandLineParams(uint32_t* mask, const void* parameters, int32_t count);
// Returns 0 on completion, -3 when the parse finds nothing, -1000 on a cancel, -20 on a file
// error, otherwise -2.
int32_t SALVOR_CDECL FileRecover(const char16_t* source, const char16_t* outputFolder, const char* unused);
}

namespace salvor::exports_check {
// Each pointer makes a signature that differs from the host's type a compile error.
inline constexpr abi::GetFileExtensionsFn kGetFileExtensions = &GetFileExtensions;
inline constexpr abi::GetSupportedExtensionsFn kGetSupportedExtensions = &GetSupportedExtensions;
inline constexpr abi::GetProductStringFn kGetProductString = &GetProductString;
inline constexpr abi::GetProductFeatureFn kGetProductFeature = &GetProductFeature;
inline constexpr abi::GetProductCodeFn kGetProductCode = &GetProductCode;
inline constexpr abi::GetDllVersionFn kGetDllVersion = &GetDllVersion;
inline constexpr abi::GetIconListFn kGetIconList = &GetIconList;
inline constexpr abi::GetAssociatedFilesFn kGetAssociatedFiles = &GetAssociatedFiles;
inline constexpr abi::RecoveryReportFn kRecoveryReport = &RecoveryReport;
inline constexpr abi::CheckCommandLineParamsFn kCheckCommandLineParams = &CheckCommandLineParams;
inline constexpr abi::FileRecoverFn kFileRecover = &FileRecover;
}  // namespace salvor::exports_check
