// The seven exports of the parse engine (kqdemo) and the callbacks passed to
// RunUGParse. Everything is cdecl; texts are UTF-16.
#pragma once
#include <cstdint>

#include "abi/callconv.h"
#include "drive_entry.h"
#include "progress_row.h"
#include "ug_element.h"

// The cancel byte: written by the plug-in (an atomic byte there), read by the engine.
inline bool KqCancelRequested(const uint8_t* cancel) {
  return cancel != nullptr && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0;
}

// Callbacks, called on the parsing thread.
typedef int32_t(SALVOR_CDECL* ElementAddedFn)(UGElement* element);
typedef void(SALVOR_CDECL* ProgressChangedFn)(double percent);
typedef void(SALVOR_CDECL* StatusTextFn)(const char16_t* text);
typedef void(SALVOR_CDECL* ProgressRowsFn)(const char16_t* text, uint8_t percent, const ProgressRow* rows,
                                           uint8_t rowCount, const uint64_t* bytesSinceLastCall);

// Exports.
typedef void(SALVOR_CDECL* SetSearchOrphanedFoldersFn)(int32_t search);
typedef void(SALVOR_CDECL* UseExternStatusStringsFn)(int32_t use);
typedef int32_t(SALVOR_CDECL* RunUGParseFn)(const char16_t* sourcePath, const char16_t* productKey,
                                            ElementAddedFn elementAdded, const uint8_t* cancel,
                                            int32_t passThrough, ProgressChangedFn progressChanged,
                                            StatusTextFn statusText, ProgressRowsFn progressRows);
typedef int32_t(SALVOR_CDECL* SaveUGFileFn)(const char16_t* sourcePath, UGElement* element,
                                            const char16_t* outputDirectory, const uint8_t* cancel);
typedef uint8_t(SALVOR_CDECL* GetAssociatedFilesFn)(const char16_t* path, void* hostData);
typedef int32_t(SALVOR_CDECL* GetProductCodeFn)();
typedef void(SALVOR_CDECL* GetDrvListFn)(int32_t* driveCount, DriveEntry* firstEntry);

// Results of RunUGParse and SaveUGFile the plug-in relies on.
inline constexpr int32_t kParseNoAccess = -4;  // missing access rights
inline constexpr int32_t kSaveCannotWrite = -5;

// Export names, as the plug-in looks them up.
inline constexpr const char* kExportSetSearchOrphanedFolders = "SetSearchOrphanedFolders";
inline constexpr const char* kExportUseExternStatusStrings = "UseExternStatusStrings";
inline constexpr const char* kExportRunUGParse = "RunUGParse";
inline constexpr const char* kExportSaveUGFile = "SaveUGFile";
inline constexpr const char* kExportGetAssociatedFiles = "GetAssociatedFiles";
inline constexpr const char* kExportGetProductCode = "GetProductCode";
inline constexpr const char* kExportGetDrvList = "GetDrvList";
