#include "exports/product_info_points.h"

// Every parameter is accepted: bits 0 to count - 1 are set; the list is not read.
int32_t SALVOR_CDECL CheckCommandLineParams(uint32_t* mask, const void* /*parameters*/, int32_t count) {
  if (mask == nullptr || count <= 0) return 0;
  *mask |= count >= 32 ? 0xFFFFFFFFu : ((uint32_t{1} << count) - 1);
  return 0;
}
