#include "exports/entry_points.h"

// Declared without parameters: under cdecl the caller removes whatever it passed.
void SALVOR_CDECL SetExternalDataSource() {}
