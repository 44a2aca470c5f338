// Optional exports of a parse engine beside the seven of the contract. The plug-in looks
// them up and does without them when they are missing, so an engine without them works
// as before.
#pragma once
#include <cstdint>

#include "abi/callconv.h"

// After SaveUGFile returned, on the same thread: what that save did. Copies the path of
// the file (or link) it wrote, zero-terminated, into `path` (at most `pathChars`
// characters with the zero; empty when it wrote nothing) and the reason of a save that
// did not write the file whole into `reason` (empty otherwise). Returns the full length
// of the path in characters.
typedef int32_t(SALVOR_CDECL* KqLastSaveFn)(char16_t* path, int32_t pathChars, char16_t* reason,
                                            int32_t reasonChars);

// After SaveUGFile returned, on the same thread: the SHA-256 of the bytes that save wrote
// into the file KqLastSave names, hashed as they were written (what a partial file holds,
// holes as their zeros). Copies the 32 bytes into `digest` and returns non-zero; returns 0
// when the save kept no file whose bytes it hashed (a link, a failure, nothing kept), and a
// host that wants the hash then reads the file.
typedef int32_t(SALVOR_CDECL* KqLastSaveSha256Fn)(uint8_t* digest);
inline constexpr int32_t kSha256Bytes = 32;

// Whether the saves that follow hash the bytes they write (non-zero: on, as it is until
// set). A host that keeps no hashes turns it off, and the saves do no hashing at all;
// KqLastSaveSha256 then returns 0. Holds for the whole process, until set again.
typedef void(SALVOR_CDECL* KqSetSaveHashingFn)(int32_t on);

// A problem of the parse: `where` names the part of the source ("Partition 2", or a
// folder path from the volume down joined by '/'), `reason` says why it was left out.
// Called on the parsing thread.
typedef void(SALVOR_CDECL* KqProblemFn)(const char16_t* where, const char16_t* reason);
// Set before RunUGParse (null stops the calls).
typedef void(SALVOR_CDECL* KqSetProblemSinkFn)(KqProblemFn sink);

// A part of the source the parse read only as far as the image goes (a partition that
// the image's end cuts): what it lists is reported as usual, and a file cut short is a
// partial save, so the host tells it without counting the run incomplete. Called on the
// parsing thread, like KqProblemFn; set before RunUGParse (null stops the calls).
typedef void(SALVOR_CDECL* KqSetCutSinkFn)(KqProblemFn sink);

// A part of the source the parse read through a copy of its own (a backup superblock or
// boot sector, the second FAT): nothing is lost for it, so the host tells the repair
// without counting the run incomplete. An engine without the sink tells it as a problem.
// Called on the parsing thread; set before RunUGParse (null stops the calls).
typedef void(SALVOR_CDECL* KqSetRepairSinkFn)(KqProblemFn sink);

// The areas of `source` an imaging run could not read (the areas of its map that are not
// finished), as `count` pairs of byte offset and length in `areas`; they replace what was
// told before, of any source (count 0: none). Set before RunUGParse; the parses and saves
// of that source that follow name a folder whose entries lie there as a problem and save
// a file with content there as partial.
typedef void(SALVOR_CDECL* KqSetUnreadAreasFn)(const char16_t* source, const uint64_t* areas, int32_t count);
inline constexpr const char* kExportKqSetUnreadAreas = "KqSetUnreadAreas";

// After SaveUGFile returned, on the same thread: how many bytes of the file it wrote lie
// in unread areas (KqSetUnreadAreas); 0 for a file read whole.
typedef uint64_t(SALVOR_CDECL* KqLastSaveUnreadBytesFn)();
inline constexpr const char* kExportKqLastSaveUnreadBytes = "KqLastSaveUnreadBytes";

// SaveUGFile's result for a file written only in part (its content stops short). Above 0,
// so a host that only knows "> 0 is recovered" still counts it.
inline constexpr int32_t kSavePartial = 2;

inline constexpr const char* kExportKqLastSave = "KqLastSave";
inline constexpr const char* kExportKqLastSaveSha256 = "KqLastSaveSha256";
inline constexpr const char* kExportKqSetSaveHashing = "KqSetSaveHashing";
inline constexpr const char* kExportKqSetProblemSink = "KqSetProblemSink";
inline constexpr const char* kExportKqSetCutSink = "KqSetCutSink";
inline constexpr const char* kExportKqSetRepairSink = "KqSetRepairSink";

// Whether a folder given as the source is something the engine reads (non-zero), so that
// a host may hand one over; an engine without this export reads files and drives only.
typedef int32_t(SALVOR_CDECL* KqReadsFoldersFn)();
inline constexpr const char* kExportKqReadsFolders = "KqReadsFolders";

// Whether the next parses also carve: look for files by their content in the space no
// file holds (non-zero: on). Off until set; an engine without this export never carves.
typedef void(SALVOR_CDECL* KqSetCarvingFn)(int32_t on);
inline constexpr const char* kExportKqSetCarving = "KqSetCarving";

// What the engine reads, for a host to tell its user: three UTF-16 lines joined by '\n',
// "images: …", "partition tables: …" and "file systems: …", zero-terminated and cut to
// `chars` characters with the zero. Returns the full length in characters.
typedef int32_t(SALVOR_CDECL* KqReadableFormatsFn)(char16_t* text, int32_t chars);
inline constexpr const char* kExportKqReadableFormats = "KqReadableFormats";

// Whether `source` is something the engine reads: 1 when it opens it and finds a
// partition table or a file system in it, 0 when it finds neither (no disk image of a
// format it reads), -1 when it cannot tell (the source cannot be opened). A host asks it
// after a parse that found nothing, to say why.
typedef int32_t(SALVOR_CDECL* KqRecognisesSourceFn)(const char16_t* source);
inline constexpr const char* kExportKqRecognisesSource = "KqRecognisesSource";

// A volume of the last parse as the engine found it, for a host to describe it: the
// element of a volume carries its name only.
struct KqVolumeFacts {
  uint32_t structSize;         // sizeof(KqVolumeFacts): later versions only append fields
  int32_t partition;           // its number in the partition table; 0 when none lists it
  alignas(8) uint64_t offset;  // where its file system starts in the source, in bytes
  alignas(8) uint64_t length;  // its bytes
  const char16_t* name;        // as its volume element named it
  const char16_t* fileSystem;  // "FAT32", "NTFS", "EXT4" …
};
typedef void(SALVOR_CDECL* KqVolumeFactFn)(void* cookie, const KqVolumeFacts* facts);
// Tells each volume the last parse of `source` reported, in that order (texts live for the
// call); returns how many, or -1 when the last parse was of another source or none ended.
typedef int32_t(SALVOR_CDECL* KqDescribeVolumesFn)(const char16_t* source, KqVolumeFactFn fn, void* cookie);
inline constexpr const char* kExportKqDescribeVolumes = "KqDescribeVolumes";
