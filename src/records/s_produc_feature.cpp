/*
 * Copies the flag bytes as one fixed-size block in either direction; nothing is allocated, so
 * freeing does nothing.
 */
#include "records/s_produc_feature.h"

#include <cstring>

namespace salvor {

void sProducFeature::MarshalInto(mProducFeature& plain) { std::memcpy(plain.flags, flags, sizeof flags); }

void sProducFeature::FreeContent(mProducFeature&) {}

void sProducFeature::UnmarshalFrom(const mProducFeature& plain) { std::memcpy(flags, plain.flags, sizeof flags); }

}  // namespace salvor
