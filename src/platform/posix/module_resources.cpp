/*
 * Icon groups are not loaded here: the count is always 0.
 */
#include "platform/module_resources.h"

namespace salvor::os {

int LoadIconGroupImages(ModuleHandle, int) { return 0; }

}  // namespace salvor::os
