// Paths as the system composes them: Windows-style UTF-16 text. Splitting treats '/'
// as a separator as well as '\', so POSIX paths split the same way; the POSIX backend
// maps a path to its own form only where it meets the file system.
#pragma once
#include <string>
#include <string_view>

namespace salvor::os {

bool IsPathSeparator(char16_t c);

// Index of the last '\' or '/', or npos.
size_t LastPathSeparator(std::u16string_view path);

// The pieces of a path as _wsplitpath gives them: "C:", "\dir\" (with its trailing
// separator), "name", ".ext" (from the last dot of the file name; empty when none).
struct PathParts {
  std::u16string drive;
  std::u16string directory;
  std::u16string name;
  std::u16string extension;
};
PathParts SplitPath(std::u16string_view path);

// Everything before the last separator ("" when there is none).
std::u16string ParentPath(std::u16string_view path);
// Everything after the last separator.
std::u16string FileNameOf(std::u16string_view path);

// The path without a leading "\\?\".
std::u16string_view WithoutLongPathPrefix(std::u16string_view path);
// The POSIX form of a system path: a leading "\\?\" dropped, every '\' made '/'.
std::u16string ToPosixPath(std::u16string_view path);

// The longest path, and path component, the system takes for a file it writes, in the
// units of PathUnits. Windows: 260 characters a path (MAX_PATH), nothing more for a
// component; POSIX: the system's PATH_MAX - 1 bytes a path, NAME_MAX bytes a component.
struct PathLimits {
  size_t path;
  size_t component;
};
PathLimits OutputPathLimits();
// A text's length as the system counts it: Windows UTF-16 characters; POSIX bytes of
// the mapped text in UTF-8.
size_t PathUnits(std::u16string_view text);
// Whether the path and each of its components are within the limits.
bool PathFits(std::u16string_view path);

// A system path as this system's user would write it (POSIX: the mapped path; Windows:
// without a "\\?\" prefix), for texts that show where something was written.
std::u16string DisplayPath(std::u16string_view path);

}  // namespace salvor::os
