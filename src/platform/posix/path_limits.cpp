#include <limits.h>

#include "platform/path.h"
#include "platform/posix/native_path.h"

namespace salvor::os {

// PATH_MAX counts the terminating zero; NAME_MAX does not.
PathLimits OutputPathLimits() { return {PATH_MAX - 1, NAME_MAX}; }

size_t PathUnits(std::u16string_view text) { return posix::NativePath(text).size(); }

}  // namespace salvor::os
