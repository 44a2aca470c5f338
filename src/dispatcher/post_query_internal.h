// The plug-in's own posting path: its handlers post the queries they generate for the
// host through the registered dispatcher, as the host does through PostQuery.
#pragma once
#include <cstdint>

namespace salvor {

// 0 when queued (or when no dispatcher is registered), -1 on a failure.
int32_t PostQueryInternal(uint32_t type, const void* record);

}  // namespace salvor
