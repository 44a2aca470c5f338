// A system path as the POSIX file system takes it: mapped, then UTF-8.
#pragma once
#include <string>
#include <string_view>

#include "platform/path.h"
#include "platform/utf8.h"

namespace salvor::os::posix {

inline std::string NativePath(std::u16string_view path) { return Utf16ToUtf8(ToPosixPath(path)); }

}  // namespace salvor::os::posix
