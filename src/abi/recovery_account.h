// The account of a recovery, as the plug-in tells it to a host that asks: one event per
// object the recovery dealt with (a file saved whole or in part or not at all, a folder
// that could not be made), per problem the parse met (a partition or folder it could not
// read), one with the totals when the writing starts and one when the run has ended. This is the project's own
// extension beside the 21 exports; a host that never calls SetRecoveryAccount sees no
// change. Texts are UTF-16 and live only for the call; everything is cdecl.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"

namespace salvor::abi {

// A recovery refuses an output folder with less free space than this, and each file needs
// this much free beyond its size: a host that checks an output before a run uses it too.
inline constexpr uint64_t kOutputFreeSpaceReserve = 1048576;

enum AccountKind : int32_t {
  kAccountTotals = 0,   // count: files to recover, size: their bytes, outputPath: the folder they go into
  kAccountFile = 1,
  kAccountFolder = 2,   // only a folder that was not made (or not used) is told
  kAccountProblem = 3,  // a part of the source the parse could not read
  kAccountLink = 4,     // a symbolic link
  kAccountEnded = 5,    // the run is over, status: an AccountEnding; nothing follows it. A
                        // cancelled run closes with no form, so this is how a host hears it.
};

// How a run ended (the status of a kAccountEnded event).
enum AccountEnding : int32_t {
  kEndedFinished = 0,   // it went through the whole selection; its closing form follows
  kEndedCancelled = 1,  // the user's cancel stopped it
  kEndedFailed = 2,     // a failure stopped it (an output that cannot be written …)
};

enum AccountStatus : int32_t {
  kAccountRecovered = 0,     // written whole
  kAccountPartial = 1,       // written, but its content stops short; a source part: read only
                             // as far as the image goes (nothing it lists is left out for it)
  kAccountNotRecovered = 2,  // not written; `reason` says why
  kAccountSkipped = 3,       // a partition or folder of the source left out; `reason` says why
  kAccountRepaired = 4,      // a source part read through a copy of its own (nothing it lists is
                             // left out for it); `reason` says what was repaired
};

struct AccountEvent {
  uint32_t structSize;         // sizeof(AccountEvent): later versions only append fields
  int32_t kind;                // AccountKind
  int32_t status;              // AccountStatus
  int32_t saveResult;          // the engine's save result for a file or link, else 0
  const char16_t* sourcePath;  // names from the volume down, joined by '/'; never null
  const char16_t* outputPath;  // the path written on disk as the system spells it, or empty
  const char16_t* reason;      // words for anything not recovered whole; else empty, or what marks
                               // a file recovered whole (read through a copy nothing confirms)
  alignas(8) uint64_t size;    // the object's size (totals: all bytes to recover)
  uint32_t count;              // totals: files to recover; else 0
  uint8_t deleted;             // 1 for an object the source marks deleted
  uint8_t reserved[3];
  // Appended: an event of a size up to here has no hash.
  uint8_t sha256[32];          // with sha256Known: the SHA-256 of the bytes the engine wrote
  uint8_t sha256Known;         // 1 when the engine hashed the file as it wrote it; else a
                               // host that wants the hash reads the file
  uint8_t reserved2[7];
  // Appended: an event of a size up to here has no unread bytes.
  alignas(8) uint64_t unreadBytes;  // bytes of a partial file that lie where its image could
                                    // not be read (the image's map); 0 otherwise
};

// The first version's size: an event at least this large is one a host can read.
inline constexpr uint32_t kAccountEventFirstSize = offsetof(AccountEvent, sha256);
// The size of an event that carries the engine's hash.
inline constexpr uint32_t kAccountEventHashedSize = offsetof(AccountEvent, unreadBytes);

#if SALVOR_I686_LAYOUT
static_assert(sizeof(AccountEvent) == 96);
static_assert(offsetof(AccountEvent, sourcePath) == 16);
static_assert(offsetof(AccountEvent, size) == 32);
static_assert(offsetof(AccountEvent, count) == 40);
static_assert(offsetof(AccountEvent, deleted) == 44);
static_assert(offsetof(AccountEvent, sha256) == 48);
static_assert(offsetof(AccountEvent, sha256Known) == 80);
static_assert(offsetof(AccountEvent, unreadBytes) == 88);
#endif

// Called on the thread that does the work (a worker thread, or the caller's thread in
// FileRecover), one call at a time. Null `fn` stops the calls.
typedef void(SALVOR_CDECL* AccountFn)(void* cookie, const AccountEvent* event);
typedef void(SALVOR_CDECL* SetRecoveryAccountFn)(AccountFn fn, void* cookie);

inline constexpr const char* kExportSetRecoveryAccount = "SetRecoveryAccount";

}  // namespace salvor::abi
