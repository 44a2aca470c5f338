// The product feature flags: the table of operations, then the eight flag bytes, so a
// host can have it built in memory of its own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_produc_feature.h"
#include "records/marshalable.h"

namespace salvor {

class sProducFeature : public IMarshalable<mProducFeature> {
 public:
  sProducFeature() = default;
  sProducFeature(const sProducFeature&) = default;
  sProducFeature& operator=(const sProducFeature&) = default;

  bool Marshal(mProducFeature** out) override;
  bool FreeMarshaled(mProducFeature* plain) override;
  bool Unmarshal(const mProducFeature* plain) override;

  uint8_t flags[kProductFeatureCount] = {};
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(sProducFeature) == 12);
#endif

}  // namespace salvor
