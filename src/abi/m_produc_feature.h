// Plain form of the product feature flags.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"

namespace salvor {

inline constexpr int kProductFeatureCount = 8;

struct mProducFeature {
  uint8_t flags[kProductFeatureCount];  // 0
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mProducFeature) == 8);
static_assert(offsetof(mProducFeature, flags) == 0);
#endif

}  // namespace salvor
