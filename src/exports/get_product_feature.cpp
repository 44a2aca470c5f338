#include <new>

#include "exports/product_info_points.h"
#include "records/s_produc_feature.h"

using namespace salvor;

void SALVOR_CDECL GetProductFeature(void* memory) {
  if (memory == nullptr) return;
  // Built in the host's memory with its table of operations, so the host can marshal it.
  auto* feature = new (memory) sProducFeature();
  for (uint8_t& flag : feature->flags) flag = 1;
}
