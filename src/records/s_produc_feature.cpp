#include "records/s_produc_feature.h"

#include <cstring>

#include "records/plain_memory.h"

namespace salvor {

bool sProducFeature::Marshal(mProducFeature** out) {
  mProducFeature* plain = AllocPlain<mProducFeature>();
  std::memcpy(plain->flags, flags, sizeof flags);
  *out = plain;
  return *out != nullptr;
}

bool sProducFeature::FreeMarshaled(mProducFeature* plain) {
  FreePlain(plain);
  return true;
}

bool sProducFeature::Unmarshal(const mProducFeature* plain) {
  if (plain != nullptr) std::memcpy(flags, plain->flags, sizeof flags);
  return true;
}

}  // namespace salvor
