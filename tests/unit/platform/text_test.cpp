#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace salvor::os {
namespace {

std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST(Text, AnsiCodePageRoundTrips) {
  // ASCII is the same in every ANSI code page; the accented letters exist in both
  // Windows-1252 and UTF-8.
  for (std::u16string_view text : {u"plain ascii 123 ~!", u"Caf\u00e9 r\u00e9sum\u00e9 \u00c5ngstr\u00f6m", u""}) {
    EXPECT_EQ(AnsiToUtf16(Utf16ToAnsi(text)), text);
  }
  EXPECT_EQ(AnsiToUtf16("Mmm dd yyyy"), u"Mmm dd yyyy");
  EXPECT_EQ(Utf16ToAnsi(u"12:34:56"), "12:34:56");
}

TEST(Text, UnicodeTextTestOnClearCases) {
  const std::string utf16 = Utf16LeBytes(u"This is a line of text in UTF-16.\r\n");
  const std::string withMark = "\xFF\xFE" + Utf16LeBytes(u"marked");
  const std::string ascii = "This is a line of plain 8-bit text, no zero bytes.\r\n";
  EXPECT_TRUE(IsTextUnicode(utf16.data(), utf16.size()));
  EXPECT_TRUE(IsTextUnicode(withMark.data(), withMark.size()));
  EXPECT_FALSE(IsTextUnicode(ascii.data(), ascii.size()));
}

TEST(Text, OwnUnicodeHeuristic) {
  struct Case {
    std::string bytes;
    bool unicode;
  };
  const Case kCases[] = {
      {Utf16LeBytes(u"Hello, world"), true},
      {Utf16LeBytes(std::u16string(u"terminated") + u'\0'), true},
      {Utf16LeBytes(std::u16string(u"padded\0\0\0\0", 10)), true},
      {Utf16LeBytes(std::u16string(u"\0\0", 2)), false},  // nothing but padding
      {"\xFF\xFE", true},                                       // the mark alone
      {"\xFE\xFF" + Utf16LeBytes(u"big"), false},               // the reversed mark
      {std::string("\0H\0e\0l\0l\0o\0!", 12), false},           // big-endian text
      {"Hello, world", false},                                  // 8-bit text
      {Utf16LeBytes(u"odd") + "x", false},                      // odd size
      {Utf16LeBytes(std::u16string(u"a\0b", 3)), false},        // an embedded NUL
      {Utf16LeBytes(u"bell\u0007"), false},                     // a control character
      {Utf16LeBytes(u"lone \xD800 high"), false},               // broken surrogate
      {Utf16LeBytes(u"pair \U0001F600 ok"), true},              // a proper pair
      {Utf16LeBytes(u"\u4E2D\u6587\u6587\u672C"), false},       // non-Latin without a mark
      {"", false},
      {"a", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(LooksLikeUtf16Text(c.bytes.data(), c.bytes.size()), c.unicode);
  }
  EXPECT_FALSE(LooksLikeUtf16Text(nullptr, 4));
}

}  // namespace
}  // namespace salvor::os
