// Where a save may write: one component inside the directory it is given.
#pragma once
#include <string>
#include <string_view>

namespace scripted {

// Whether a name from an element is one component that stays inside a directory.
bool IsOneSafeComponent(std::u16string_view name);

// directory + name, with one separator between (a system path: the platform layer maps
// it where it meets the file system).
std::u16string JoinPath(std::u16string_view directory, std::u16string_view name);

}  // namespace scripted
