/*
 * Checks WFormat, the printf-like formatter for UTF-16 text, mostly through tables that pair a
 * finished result with the text expected. The tables cover whole message templates, integers at
 * the limits of their width and texts that look like format strings themselves. A last test runs
 * the same format through the C library and compares the two results over a sweep of 32-bit
 * values.
 */
#include "base/wformat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace salvor {
namespace {

// The expected text is a view and owns nothing; the rows use literals, which outlive the check.
struct Case {
  WString got;
  std::u16string_view expected;
};

void ExpectAll(std::initializer_list<Case> cases) {
  int row = 0;
  for (const Case& c : cases) {
    // Failures from all tables are reported at this one place, so the row number, counted from 0,
    // is what identifies the entry.
    EXPECT_EQ(c.got.view(), c.expected) << "row " << row << ": " << c.got.ToUtf8();
    ++row;
  }
}

TEST(WFormat, TheSystemsTemplates) {
  const WString name(u"qSubLayer");
  // A typed null pointer given to %s must come out as empty text, as the row ending in [] expects.
  const char16_t* nullText = nullptr;
  ExpectAll({
      {WFormat(u"[%02d:%02d:%02d] %s \n", 9, 5, 0, WString(u"line")), u"[09:05:00] line \n"},
      {WFormat(u"[%02d:%02d:%02d][ERROR] %s \n", 23, 59, 59, u"bad"), u"[23:59:59][ERROR] bad \n"},
      {WFormat(u"%s[id=%x]", name, 0x00ABCDEFu), u"qSubLayer[id=abcdef]"},
      {WFormat(u"%s[id=%x]", name, 0u), u"qSubLayer[id=0]"},
      {WFormat(u"%s done!", WString(u"test")), u"test done!"},
      {WFormat(u"%s\nReturn:\ncount=%d", u"x", -3), u"x\nReturn:\ncount=-3"},
      {WFormat(u"Scanning... (%u%%)", 42u), u"Scanning... (42%)"},
      {WFormat(u"%%BRELLICKTMP%% [%s]", nullText), u"%BRELLICKTMP% []"},
      {WFormat(u"Query with type %x not found", 300), u"Query with type 12c not found"},
      {WFormat(u"Exception:\nCode=0x%X\nAddress=0x%X\nFlags=0x%x", 0xC0000005u, 0x401000u, 0u),
       u"Exception:\nCode=0xC0000005\nAddress=0x401000\nFlags=0x0"},
      {WFormat(u"root_id=%llx id=%llx sub_id=%llx type=%x ", 0xFFFFFFFFFFFFFFFFull, uint64_t{1}, int64_t{0}, 2),
       u"root_id=ffffffffffffffff id=1 sub_id=0 type=2 "},
      {WFormat(u"%s set filter = %llx", u"qFilter", 0x100000002ull), u"qFilter set filter = 100000002"},
      {WFormat(u"crashdump_%d.%2.2d.%2.2d_%2.2d.%2.2d.%2.2d.dmp", 2026, 1, 12, 0, 5, 59),
       u"crashdump_2026.01.12_00.05.59.dmp"},
      {WFormat(u"%4.2f", 3.14159), u"3.14"},
      {WFormat(u"%4.2f", 0.5), u"0.50"},
      {WFormat(u"%4.2f", 1234.567), u"1234.57"},
      {WFormat(u"%02d.%02d.%04d %02d:%02d:%02d", 1, 2, 33, 4, 5, 6), u"01.02.0033 04:05:06"},
      {WFormat(u"Recovered %d folders, %d files into\n%s", 3, 17, u"C:\\out"), u"Recovered 3 folders, 17 files into\nC:\\out"},
      {WFormat(u"Recovering file %s, %s, %s byte(s)", u"a", u"", u"10"), u"Recovering file a, , 10 byte(s)"},
      {WFormat(u"100%% sure"), u"100% sure"},
      {WFormat(u"%c%c", u'o', u'k'), u"ok"},
  });
}

// Without ll a conversion reads 32 bits, and the conversion decides the sign, not the argument:
// 0xFFFFFFFF under %d is -1. Width counts the sign but precision counts digits alone, so -5 under
// %03d gives -05 and -7 under %2.2d gives -07. Narrow types keep their value: uint8_t 200 prints
// as 200.
TEST(WFormat, IntegersAtTheEdgesOfTheirWidths) {
  ExpectAll({
      {WFormat(u"%d", INT32_MIN), u"-2147483648"},
      {WFormat(u"%d", INT32_MAX), u"2147483647"},
      {WFormat(u"%u", -1), u"4294967295"},  // the bits, read unsigned, as printf does
      {WFormat(u"%x", -1), u"ffffffff"},
      {WFormat(u"%X", 0xBEEFu), u"BEEF"},
      {WFormat(u"%d", 0xFFFFFFFFu), u"-1"},
      {WFormat(u"%llu", UINT64_MAX), u"18446744073709551615"},
      {WFormat(u"%lld", INT64_MIN), u"-9223372036854775808"},
      {WFormat(u"%llx", int64_t{-2}), u"fffffffffffffffe"},
      {WFormat(u"%llX", 0xABCDEF0123ull), u"ABCDEF0123"},
      {WFormat(u"%02d", -5), u"-5"},
      {WFormat(u"%03d", -5), u"-05"},
      {WFormat(u"%02d", 123), u"123"},
      {WFormat(u"%2.2d", 7), u"07"},
      {WFormat(u"%2.2d", -7), u"-07"},
      {WFormat(u"%5.3d", 7), u"  007"},
      {WFormat(u"%-4d|", 7), u"7   |"},
      {WFormat(u"%d", uint8_t{200}), u"200"},
      {WFormat(u"%d", int16_t{-200}), u"-200"},
      {WFormat(u"%d", true), u"1"},
  });
}

TEST(WFormat, TextsAreInsertedNeverInterpreted) {
  // Inserted text must not be scanned for conversions again, or the %d in here would ask for
  // arguments that were not passed.
  const WString hostile(u"%s%d%n%x%%");
  ExpectAll({
      {WFormat(u"File name for parse is -> %s", hostile), u"File name for parse is -> %s%d%n%x%%"},
      {WFormat(u"[%s]", std::u16string_view(u"a\0b", 3)), std::u16string_view(u"[a\0b]", 5)},
      {WFormat(u"[%5s]", u"ab"), u"[   ab]"},
      {WFormat(u"[%-5s]", u"ab"), u"[ab   ]"},
      {WFormat(u"[%.2s]", u"abcdef"), u"[ab]"},
      {WFormat(u"%s", WString()), u""},
  });
}

// The 32-bit conversions agree with the C library over a sweep of values.
TEST(WFormat, AgreesWithPrintfForThirtyTwoBitConversions) {
  // Values on both sides of a change in digit count, of the sign and of the byte and word limits,
  // where padding and digit loops tend to go wrong.
  const int32_t values[] = {0, 1, -1, 9, 10, 99, 100, -99, 255, 256, 65535, -65536, 1000000, INT32_MIN, INT32_MAX};
  char narrow[128];
  // One unit for each char is enough, since the output compared here is plain ASCII.
  auto widen = [](const char* s) {
    std::u16string w;
    for (; *s; ++s) w += static_cast<char16_t>(*s);
    return w;
  };
  for (int32_t v : values) {
    SCOPED_TRACE(v);
    // The casts give the C library the unsigned type that %u, %x and %X call for, while WFormat
    // below takes the signed value as it is. The longest line, for INT32_MIN, has 76 characters
    // and fits the buffer.
    std::snprintf(narrow, sizeof narrow, "%d|%u|%x|%X|%02d|%2.2d|%8d", v, static_cast<unsigned>(v),
                  static_cast<unsigned>(v), static_cast<unsigned>(v), v, v, v);
    EXPECT_EQ(WFormat(u"%d|%u|%x|%X|%02d|%2.2d|%8d", v, v, v, v, v, v, v).view(), widen(narrow));
  }
}

}  // namespace
}  // namespace salvor
