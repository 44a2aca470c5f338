// The seven exports of the Sleuth Kit engine and its extensions (README). No
// exception leaves them.
#include <atomic>

#include "associated_files.h"
#include "contract/engine_exports.h"
#include "contract/engine_extensions.h"
#include "drive_list.h"
#include "file_saver.h"
#include "parse_run.h"
#include "problem_sink.h"
#include "readable_formats.h"
#include "save_account.h"
#include "session_cache.h"
#include "shared/text_copy.h"
#include "shared/unread_areas.h"
#include "source_path.h"

namespace {

// Set before each parse by the plug-in.
std::atomic<bool> searchOrphans{false};
std::atomic<bool> externStatusStrings{false};
// Atomic because the setter may run on another thread than a parse. RunUGParse copies the flag
// once at its start, so a change during a parse counts from the next one.
std::atomic<bool> carve{false};

// The product code of this engine (24 is another family's).
constexpr int32_t kProductCode = 10;

}  // namespace

extern "C" {

void SALVOR_CDECL SetSearchOrphanedFolders(int32_t search) { searchOrphans = search != 0; }

// The engine's texts are its own either way; the flag is kept for the contract.
void SALVOR_CDECL UseExternStatusStrings(int32_t use) { externStatusStrings = use != 0; }

// Takes the current flags into a ParseSettings and returns RunParse's result, or -1 when an
// exception was caught. The product key and the passThrough value are ignored.
int32_t SALVOR_CDECL RunUGParse(const char16_t* sourcePath, const char16_t* /*productKey*/,
                                ElementAddedFn elementAdded, const uint8_t* cancel, int32_t /*passThrough*/,
                                ProgressChangedFn progressChanged, StatusTextFn statusText,
                                ProgressRowsFn progressRows) {
  try {
    salvor::tsk::ParseSettings settings;
    settings.searchOrphans = searchOrphans;
    settings.carve = carve;
    return salvor::tsk::RunParse(sourcePath, settings, elementAdded, cancel, progressChanged, statusText,
                                 progressRows);
  } catch (...) {
    // An exception must not cross the C boundary into a caller that may be built with another
    // runtime, so it ends here as a result code.
    return -1;
  }
}

int32_t SALVOR_CDECL SaveUGFile(const char16_t* sourcePath, UGElement* element, const char16_t* outputDirectory,
                                const uint8_t* cancel) {
  try {
    return salvor::tsk::SaveFile(sourcePath, element, outputDirectory, cancel);
  } catch (...) {
    // Noting the reason can itself throw, for example when memory is short, so it has its own
    // guard and the caller still gets 0.
    try {
      salvor::tsk::NoteSaveReason(u"the save failed inside the engine");
    } catch (...) {
    }
    return 0;
  }
}

int32_t SALVOR_CDECL KqLastSave(char16_t* path, int32_t pathChars, char16_t* reason, int32_t reasonChars) {
  return salvor::tsk::CopyLastSave(path, pathChars, reason, reasonChars);
}

// Turns the result of the copy into 1 or 0 for the C interface.
int32_t SALVOR_CDECL KqLastSaveSha256(uint8_t* digest) { return salvor::tsk::CopyLastSaveDigest(digest) ? 1 : 0; }

void SALVOR_CDECL KqSetSaveHashing(int32_t on) { salvor::engine::SetSaveHashing(on != 0); }

void SALVOR_CDECL KqSetProblemSink(KqProblemFn sink) { salvor::tsk::SetProblemSink(sink); }

void SALVOR_CDECL KqSetCutSink(KqProblemFn sink) { salvor::tsk::SetCutSink(sink); }

void SALVOR_CDECL KqSetRepairSink(KqProblemFn sink) { salvor::tsk::SetRepairSink(sink); }

// As with the other switches, any value but 0 turns it on.
void SALVOR_CDECL KqSetCarving(int32_t on) { carve = on != 0; }

void SALVOR_CDECL KqSetUnreadAreas(const char16_t* source, const uint64_t* areas, int32_t count) {
  try {
    // A null source is not converted: an empty path and a count of 0 are passed on, whatever count
    // the caller gave.
    salvor::engine::SetUnreadAreas(source != nullptr ? salvor::tsk::SourceFilePath(source) : std::string(), areas,
                                   source != nullptr ? count : 0);
  } catch (...) {
  }
}

uint64_t SALVOR_CDECL KqLastSaveUnreadBytes() { return salvor::tsk::LastSaveUnreadBytes(); }

int32_t SALVOR_CDECL KqReadableFormats(char16_t* text, int32_t chars) {
  // The format text is built as a string first, which can throw; the caller then sees 0.
  try {
    return salvor::engine::CopyText(salvor::tsk::ReadableFormats(), text, chars);
  } catch (...) {
    return 0;
  }
}

int32_t SALVOR_CDECL KqRecognisesSource(const char16_t* source) {
  try {
    // A null source gives -1, the same answer as an exception, so callers cannot tell these two
    // apart.
    return source != nullptr ? salvor::tsk::RecognisesSource(salvor::tsk::SourceFilePath(source)) : -1;
  } catch (...) {
    return -1;
  }
}

// Calls fn once for each volume found and returns how many calls were made. A result of 0 means
// the source was parsed but holds no volumes, while -1 means a null argument, no session or an
// exception; in the last case some calls may already have been made.
int32_t SALVOR_CDECL KqDescribeVolumes(const char16_t* source, KqVolumeFactFn fn, void* cookie) {
  try {
    if (source == nullptr || fn == nullptr) return -1;
    // Access is held until the function ends, because the loop reads the volumes out of its
    // session.
    salvor::tsk::SessionCache::Access access =
        salvor::tsk::SessionCache::Instance().Parsed(salvor::tsk::SourceFilePath(source));
    if (access.session() == nullptr) return -1;
    int32_t told = 0;
    for (const salvor::tsk::FoundVolume& v : access.session()->foundVolumes()) {
      const std::u16string fileSystem = salvor::tsk::FileSystemName(v.fs->ftype);
      // The structure carries its own size first, so a receiver can tell which fields it has. The
      // two text pointers belong to the volume and to a string of this loop turn, so the callback
      // must copy what it wants to keep.
      const KqVolumeFacts facts{sizeof(KqVolumeFacts), v.partition, v.offset, v.length, v.name.c_str(), fileSystem.c_str()};
      fn(cookie, &facts);
      ++told;
    }
    return told;
  } catch (...) {
    return -1;
  }
}

uint8_t SALVOR_CDECL GetAssociatedFiles(const char16_t* path, void* /*hostData*/) {
  try {
    // The null test comes first and keeps a null path from being converted; it answers 0, like a
    // path without further segments.
    return path != nullptr && salvor::tsk::HasFurtherSegments(salvor::tsk::SourceFilePath(path)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int32_t SALVOR_CDECL GetProductCode() { return kProductCode; }

void SALVOR_CDECL GetDrvList(int32_t* driveCount, DriveEntry* firstEntry) {
  try {
    salvor::tsk::ListDrives(driveCount, firstEntry);
  } catch (...) {
    // ListDrives may have counted some entries before it threw, so the count goes back to 0 and
    // the caller does not take a partial list for a full one.
    if (driveCount != nullptr) *driveCount = 0;
  }
}

}  // extern "C"
