// Icon-group resources of a loaded module, as a host loads them by identifier.
#pragma once
#include <cstdint>

#include "platform/module.h"

namespace salvor::os {

// Loads every image of icon group `id` as an icon and returns how many loaded; 0 when
// the group is missing or one of its images does not load. ELF modules carry no
// resources: always 0 there.
[[nodiscard]] int LoadIconGroupImages(ModuleHandle module, int id);

}  // namespace salvor::os
