/*
 * Checks BSTRs against the raw memory around them: the length prefix, the characters and the
 * terminator. It also covers null, empty texts and texts with zeros inside, where the stored
 * length and the text read from it differ.
 */
#include "base/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace salvor {
namespace {

// Reads the four bytes in front of the characters, so the pointer must not be null.
uint32_t BytePrefix(BSTR b) {
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(b) - sizeof bytes, sizeof bytes);
  return bytes;
}

// The layout a host reads: byte length in front, the characters, a zero character.
TEST(Bstr, LayoutIsByteLengthCharactersAndTerminator) {
  const char16_t zeros[] = {u'a', 0, 0, u'b'};
  // The last case has zeros inside: its prefix must be 8, which a length found by searching for a
  // zero would miss.
  const std::u16string_view cases[] = {u"", u"x", u"C:\\images\\disk.dmp", std::u16string_view(zeros, 4)};
  for (std::u16string_view text : cases) {
    BSTR b = AllocBstr(text);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BytePrefix(b), text.size() * 2);
    EXPECT_EQ(SysStringLen(b), text.size());
    EXPECT_EQ(std::u16string_view(b, SysStringLen(b)), text);
    EXPECT_EQ(b[text.size()], u'\0');
    SysFreeString(b);
  }
}

TEST(Bstr, UninitialisedRoomStillHasLengthAndTerminator) {
  BSTR b = SysAllocStringLen(nullptr, 7);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BytePrefix(b), 14u);
  EXPECT_EQ(b[7], u'\0');
  SysFreeString(b);
}

TEST(Bstr, NullIsAnEmptyTextEverywhere) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  EXPECT_TRUE(TextOfBstr(nullptr).empty());
}

TEST(Bstr, ARecordReadsTheTextUpToTheFirstZero) {
  const char16_t text[] = {u'n', u'a', u'm', u'e', 0, u'x'};
  BSTR b = AllocBstr(std::u16string_view(text, 6));
  EXPECT_EQ(SysStringLen(b), 6u);
  EXPECT_EQ(TextOfBstr(b), u"name");
  SysFreeString(b);

  BSTR empty = AllocBstr(u"");
  EXPECT_NE(empty, nullptr);  // an empty BSTR is not null
  EXPECT_TRUE(TextOfBstr(empty).empty());
  SysFreeString(empty);
}

}  // namespace
}  // namespace salvor
