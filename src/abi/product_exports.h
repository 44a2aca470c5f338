// The exports that describe the plug-in to the host's user interface, as a host calls
// them. Every one is cdecl.
#pragma once
#include <cstdint>

#include "abi/callconv.h"

namespace salvor::abi {

// Fills *buffer with the open-dialog filter, at most `size` bytes; returns bytes copied.
typedef int32_t(SALVOR_CDECL* GetFileExtensionsFn)(char** buffer, int32_t size);
// Copies the supported pattern with its terminator; the caller provides the room.
typedef void(SALVOR_CDECL* GetSupportedExtensionsFn)(char16_t* buffer);
// `key` is a reference-counted wide string handle whose reference the plug-in takes
// over; `text` receives the display text. 1 found, 0 not found.
typedef uint8_t(SALVOR_CDECL* GetProductStringFn)(char16_t* key, char16_t** text);
// Builds a product-feature record (table of operations, eight flags) in `memory`.
typedef void(SALVOR_CDECL* GetProductFeatureFn)(void* memory);
typedef int32_t(SALVOR_CDECL* GetProductCodeFn)();
typedef int32_t(SALVOR_CDECL* GetDllVersionFn)();
// Returns the number of icons; fills `icons` only when it is not null and has room for all.
typedef int32_t(SALVOR_CDECL* GetIconListFn)(uint32_t* icons, int32_t capacity);
typedef uint8_t(SALVOR_CDECL* GetAssociatedFilesFn)(const char16_t* path, void* value);
// Each location receives the address of one null-terminated column of wide texts.
typedef int32_t(SALVOR_CDECL* RecoveryReportFn)(char16_t*** first, char16_t*** second, char16_t*** third,
                                                char16_t*** fourth);

inline constexpr const char* kExportGetFileExtensions = "GetFileExtensions";
inline constexpr const char* kExportGetSupportedExtensions = "GetSupportedExtensions";
inline constexpr const char* kExportGetProductString = "GetProductString";
inline constexpr const char* kExportGetProductFeature = "GetProductFeature";
inline constexpr const char* kExportGetProductCode = "GetProductCode";
inline constexpr const char* kExportGetDllVersion = "GetDllVersion";
inline constexpr const char* kExportGetIconList = "GetIconList";
inline constexpr const char* kExportGetAssociatedFiles = "GetAssociatedFiles";
inline constexpr const char* kExportRecoveryReport = "RecoveryReport";

}  // namespace salvor::abi
