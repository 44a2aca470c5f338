// The product feature flags: the table of operations, then the eight flag bytes, so a
// host can have it built in memory of its own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_produc_feature.h"
#include "records/marshalable_record.h"

namespace salvor {

class sProducFeature : public MarshalableRecord<sProducFeature, mProducFeature> {
 public:
  sProducFeature() = default;
  sProducFeature(const sProducFeature&) = default;
  sProducFeature& operator=(const sProducFeature&) = default;

  void MarshalInto(mProducFeature& plain);
  static void FreeContent(mProducFeature& plain);
  void UnmarshalFrom(const mProducFeature& plain);

  uint8_t flags[kProductFeatureCount] = {};
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(sProducFeature) == 12);
#endif

}  // namespace salvor
