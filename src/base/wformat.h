// A small type-checked formatter for the system's fixed wide templates:
//   %s (wide text: WString, std::u16string_view, const char16_t*; null gives ""),
//   %d %u %x %X (32-bit), %lld %llu %llx %llX (64-bit), widths and precisions such as
//   %02d and %2.2d, %4.2f (double), %c (char16_t), %%.
// The template is a literal of the code, checked against the argument types at compile
// time (consteval); data never becomes a template.
//
//   WString line = WFormat(u"Drives found -> %d", count);
//
#pragma once
#include "base/wformat_impl.h"  // WFormatString<Args...>, WFormat(fmt, args...) -> WString
