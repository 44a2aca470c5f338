// The product family's common library as this product ships it: only Initialize,
// which the plug-in calls at every registration with its product code plus 256. The
// plug-in checks that it exists and does not use its result.
#include <cstdint>

#include "abi/callconv.h"

extern "C" int32_t SALVOR_CDECL Initialize(int32_t productCodePlus256) {
  return productCodePlus256 >= 256 ? 1 : 0;
}
