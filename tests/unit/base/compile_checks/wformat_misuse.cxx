// Compiled by the tests with MISUSE=n: 0 must compile, every other case must not.
#include <string>

#include "base/wformat.h"

using salvor::WFormat;
using salvor::WString;

void Misuse(const WString& text, const char16_t* runtimeTemplate) {
  (void)runtimeTemplate;
#if MISUSE == 0
  WFormat(u"%s %d %u %x %X %llx %llu %02d %2.2d %4.2f %%", text, 1, 2u, 3, 4, 5ull, 6ll, 7, 8, 9.0);
#elif MISUSE == 1
  WFormat(u"%d", text);  // text for a number
#elif MISUSE == 2
  WFormat(u"%s", 5);  // a number for a text
#elif MISUSE == 3
  WFormat(u"%s and %s", text);  // too few arguments
#elif MISUSE == 4
  WFormat(u"%s", text, 1);  // too many arguments
#elif MISUSE == 5
  WFormat(u"%d", 5ull);  // 64-bit value for a 32-bit conversion
#elif MISUSE == 6
  WFormat(runtimeTemplate, text);  // data is never a template
#endif
}
