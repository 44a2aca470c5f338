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

// A problem of the parse: `where` names the part of the source ("Partition 2", or a
// folder path from the volume down joined by '/'), `reason` says why it was left out.
// Called on the parsing thread.
typedef void(SALVOR_CDECL* KqProblemFn)(const char16_t* where, const char16_t* reason);
// Set before RunUGParse (null stops the calls).
typedef void(SALVOR_CDECL* KqSetProblemSinkFn)(KqProblemFn sink);

// SaveUGFile's result for a file written only in part (its content stops short). Above 0,
// so a host that only knows "> 0 is recovered" still counts it.
inline constexpr int32_t kSavePartial = 2;

inline constexpr const char* kExportKqLastSave = "KqLastSave";
inline constexpr const char* kExportKqLastSaveSha256 = "KqLastSaveSha256";
inline constexpr const char* kExportKqSetProblemSink = "KqSetProblemSink";

// Whether a folder given as the source is something the engine reads (non-zero), so that
// a host may hand one over; an engine without this export reads files and drives only.
typedef int32_t(SALVOR_CDECL* KqReadsFoldersFn)();
inline constexpr const char* kExportKqReadsFolders = "KqReadsFolders";

// Whether the next parses also carve: look for files by their content in the space no
// file holds (non-zero: on). Off until set; an engine without this export never carves.
typedef void(SALVOR_CDECL* KqSetCarvingFn)(int32_t on);
inline constexpr const char* kExportKqSetCarving = "KqSetCarving";
