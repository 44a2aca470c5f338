// Paths as the plug-in hands them (Windows-style) made into paths of the file system
// the engine runs on, through the platform layer's mapping.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace scripted {

std::filesystem::path FileSystemPath(std::u16string_view systemPath);

// Whether a name from an element is one component that stays inside a directory.
bool IsOneSafeComponent(std::u16string_view name);

}  // namespace scripted
