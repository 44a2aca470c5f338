/*
 * Passes the support layer's product code to the host unchanged.
 */
#include "exports/product_info_points.h"
#include "support/product_code.h"

int32_t SALVOR_CDECL GetProductCode() { return salvor::ProductCode(); }
