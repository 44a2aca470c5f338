#include "platform/path.h"

namespace salvor::os {

// MAX_PATH for the whole path; a component has no limit of its own below it here.
PathLimits OutputPathLimits() { return {260, 260}; }

size_t PathUnits(std::u16string_view text) { return text.size(); }

}  // namespace salvor::os
