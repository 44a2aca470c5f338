/*
 * Answers the host's version question with a constant 0.
 */
#include "exports/product_info_points.h"

int32_t SALVOR_CDECL GetDllVersion() { return 0; }
