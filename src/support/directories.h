// The few directory operations the log and the crash files need.
#pragma once
#include <string_view>

namespace salvor {

bool IsExistingDirectory(std::u16string_view path);
// Creates the directory with all missing parents; an existing directory is success.
bool CreateDirectories(std::u16string_view path);
// Whether a file can be created in the directory (a short-lived probe file).
bool IsWritableDirectory(std::u16string_view path);
bool EndsWithSeparator(std::u16string_view path);

}  // namespace salvor
