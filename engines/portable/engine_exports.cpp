// The seven exports of the portable engine and its extensions (README). No exception
// leaves them.
#include <algorithm>
#include <atomic>
#include <vector>

#include "bounded_text.h"
#include "contract/engine_exports.h"
#include "contract/engine_extensions.h"
#include "drive_records.h"
#include "file_saver.h"
#include "image_reader.h"
#include "parse_run.h"
#include "platform/system_drives.h"
#include "readable_formats.h"
#include "shared/problem_sink.h"
#include "shared/save_account.h"
#include "shared/text_copy.h"

namespace {

// The setter exports write these switches and RunUGParse reads them. They are atomic so that a
// setter called on one thread while a parse starts on another is no data race.
std::atomic<bool> searchOrphans{false};
std::atomic<bool> carve{false};
std::atomic<bool> externStatusStrings{false};

// The product code of the engines of this family.
constexpr int32_t kProductCode = 10;

}  // namespace

extern "C" {

// Any nonzero value switches the search on. Only the stored flag changes here, so the choice must
// be made before RunUGParse is called.
void SALVOR_CDECL SetSearchOrphanedFolders(int32_t search) { searchOrphans = search != 0; }

// Holds for the parses that follow, until set again.
void SALVOR_CDECL KqSetCarving(int32_t on) { carve = on != 0; }

// The engine's texts are its own either way; the flag is kept for the contract.
void SALVOR_CDECL UseExternStatusStrings(int32_t use) { externStatusStrings = use != 0; }

int32_t SALVOR_CDECL RunUGParse(const char16_t* sourcePath, const char16_t* /*productKey*/,
                                ElementAddedFn elementAdded, const uint8_t* cancel, int32_t /*passThrough*/,
                                ProgressChangedFn progressChanged, StatusTextFn statusText,
                                ProgressRowsFn progressRows) {
  try {
    salvor::portable::ParseSettings settings;
    // Both switches are copied into the settings before the run starts, so a setter called during
    // a parse counts from the next one.
    settings.searchOrphans = searchOrphans;
    settings.carve = carve;
    return salvor::portable::RunParse(sourcePath, settings, elementAdded, cancel, progressChanged, statusText,
                                      progressRows);
  } catch (...) {
    // An exception must not pass through the C interface into the host, so whatever is thrown
    // becomes the result -1.
    return -1;
  }
}

int32_t SALVOR_CDECL SaveUGFile(const char16_t* sourcePath, UGElement* element, const char16_t* outputDirectory,
                                const uint8_t* cancel) {
  try {
    return salvor::portable::SaveFile(sourcePath, element, outputDirectory, cancel);
  } catch (...) {
    // Noting the reason may itself throw, for instance when memory has run out. The inner try
    // keeps that from leaving the export, and the result is 0 whether or not the reason could be
    // kept.
    try {
      salvor::engine::NoteSaveReason(u"the save failed inside the engine");
    } catch (...) {
    }
    return 0;
  }
}

int32_t SALVOR_CDECL KqLastSave(char16_t* path, int32_t pathChars, char16_t* reason, int32_t reasonChars) {
  return salvor::engine::CopyLastSave(path, pathChars, reason, reasonChars);
}

// Speaks of the last save, so it is asked after SaveUGFile and before the next one. The buffer
// needs the 32 bytes of a SHA-256 digest, and the result tells whether one was copied.
int32_t SALVOR_CDECL KqLastSaveSha256(uint8_t* digest) { return salvor::engine::CopyLastSaveDigest(digest) ? 1 : 0; }

// Holds for the saves that follow, until set again.
void SALVOR_CDECL KqSetSaveHashing(int32_t on) { salvor::engine::SetSaveHashing(on != 0); }

void SALVOR_CDECL KqSetProblemSink(KqProblemFn sink) { salvor::engine::SetProblemSink(sink); }

void SALVOR_CDECL KqSetCutSink(KqProblemFn sink) { salvor::engine::SetCutSink(sink); }

void SALVOR_CDECL KqSetRepairSink(KqProblemFn sink) { salvor::engine::SetRepairSink(sink); }

int32_t SALVOR_CDECL KqReadableFormats(char16_t* text, int32_t chars) {
  try {
    return salvor::engine::CopyText(salvor::portable::ReadableFormats(), text, chars);
  } catch (...) {
    return 0;
  }
}

int32_t SALVOR_CDECL KqRecognisesSource(const char16_t* source) {
  try {
    // A null source gives -1, the same result as an exception below.
    return source != nullptr ? salvor::portable::RecognisesSource(salvor::portable::BoundedText(source)) : -1;
  } catch (...) {
    return -1;
  }
}

uint8_t SALVOR_CDECL GetAssociatedFiles(const char16_t* path, void* /*hostData*/) {
  try {
    // A null path and a failure both count as having no further segments.
    return path != nullptr && salvor::portable::HasFurtherSegments(salvor::portable::BoundedText(path)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int32_t SALVOR_CDECL GetProductCode() { return kProductCode; }

// What the system reports (drive_records.h): none where it reports none.
void SALVOR_CDECL GetDrvList(int32_t* driveCount, DriveEntry* firstEntry) {
  // The count is set to zero before anything can fail, and raised only after the entries are
  // copied. A null array or an exception therefore leaves the caller with no drives rather than a
  // count without entries.
  if (driveCount == nullptr) return;
  *driveCount = 0;
  if (firstEntry == nullptr) return;
  try {
    const std::vector<DriveEntry> entries = salvor::portable::DriveRecords(salvor::os::ListSystemDrives());
    std::copy(entries.begin(), entries.end(), firstEntry);
    *driveCount = static_cast<int32_t>(entries.size());
  } catch (...) {
    *driveCount = 0;
  }
}

}  // extern "C"
