// What the thread's last save did, for the engine's KqLastSave and KqLastSaveSha256
// exports: the path it wrote, the SHA-256 of the bytes it wrote there and, when it did not
// write the file whole, why. A save starts by clearing it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sha256.h"

namespace salvor::engine {

void ClearLastSave();
// The host path of the file or link kept in the output.
void NoteSavedPath(std::string_view hostPath);
void NoteSaveReason(std::u16string reason);
// Adds to the reason noted so far (after "; "): a fact of a save that went whole or not.
void AppendSaveReason(const std::u16string& more);
// The hash of the bytes written into the file of NoteSavedPath.
void NoteSavedDigest(const os::Sha256Digest& digest);
// The bytes of the file written that lie where the image could not be read.
void NoteSaveUnreadBytes(uint64_t bytes);
uint64_t LastSaveUnreadBytes();

// Copies the last save's path and reason, zero-terminated and cut to fit; the full
// length of the path in characters.
int32_t CopyLastSave(char16_t* path, int32_t pathChars, char16_t* reason, int32_t reasonChars);
// Copies the last save's digest into `digest` (32 bytes): false when it noted none.
bool CopyLastSaveDigest(uint8_t* digest);

// Whether saves hash what they write (KqSetSaveHashing); on until a host turns it off.
void SetSaveHashing(bool on);
bool SaveHashing();

}  // namespace salvor::engine
