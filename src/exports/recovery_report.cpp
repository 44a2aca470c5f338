#include "exports/product_info_points.h"
#include "support/br_report.h"

int32_t SALVOR_CDECL RecoveryReport(char16_t*** first, char16_t*** second, char16_t*** third, char16_t*** fourth) {
  try {
    salvor::BrUtils::BrReport::Instance().BuildColumns(first, second, third, fourth);
  } catch (...) {
    // Out of memory for a build: the host's locations keep what they held.
  }
  return 0;
}
