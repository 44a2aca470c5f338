// What the thread's last save did, for the engine's KqLastSave export: the path it wrote
// and, when it did not write the file whole, why. A save starts by clearing it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace salvor::engine {

void ClearLastSave();
// The host path of the file or link kept in the output.
void NoteSavedPath(std::string_view hostPath);
void NoteSaveReason(std::u16string reason);

// Copies the last save's path and reason, zero-terminated and cut to fit; the full
// length of the path in characters.
int32_t CopyLastSave(char16_t* path, int32_t pathChars, char16_t* reason, int32_t reasonChars);

}  // namespace salvor::engine
