/*
 * Checks the conversions Utf8ToUtf16 and Utf16ToUtf8 against each other and against fixed tables.
 * Valid text has to survive the round trip unchanged, while malformed bytes and unpaired
 * surrogates have to turn into U+FFFD without swallowing the valid text after them. A seeded
 * random sweep closes the set, with a local well-formedness check as its judge.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <random>

namespace salvor {
namespace {

const std::u16string kReplacement(1, u'\uFFFD');

// A high surrogate must be followed at once by a low one, and a low one may not stand alone. An
// empty string passes.
bool IsWellFormed(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      // Steps over the low half just matched; the next pass would otherwise reject it as a lone
      // one.
      ++i;
    } else if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

TEST(Utf8, EveryScalarValueRoundTrips) {
  std::u16string all;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp >= 0x10000) {
      // The 20 bits left after taking off 0x10000 are split ten and ten: U+1F4BE leaves 0xF4BE,
      // which gives 0xD83D and 0xDCBE.
      all += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      all += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      all += static_cast<char16_t>(cp);
    }
  }
  const std::string utf8 = Utf16ToUtf8(all);
  // One byte below 0x80, two below 0x800, three below 0x10000, four above. The second 0x800 taken
  // off is the surrogate range the loop skips: 128 + 3840 + 184320 + 4194304 = 4382592 bytes.
  EXPECT_EQ(utf8.size(), 0x80 * 1 + (0x800 - 0x80) * 2 + (0x10000 - 0x800 - 0x800) * 3 + 0x100000 * 4);
  EXPECT_TRUE(Utf8ToUtf16(utf8) == all);
}

TEST(Utf8, KnownEncodings) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xEF\xBB\xBF", u"\uFEFF"},
      {"\xF0\x9F\x92\xBE", u"\U0001F4BE"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Utf8ToUtf16(c.utf8) == c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(Utf8, LoneSurrogatesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {std::u16string(1, u'\xD800'), r},
      {std::u16string(1, u'\xDFFF'), r},
      {std::u16string{u'a', u'\xD83D', u'b'}, "a" + r + "b"},       // high without its low half
      {std::u16string{u'\xDC00', u'\xD800'}, r + r},                 // low before high
      {std::u16string{u'\xD83D', u'\xD83D', u'\xDCBE'}, r + "\xF0\x9F\x92\xBE"},
      {std::u16string{u'x', u'\xDBFF'}, "x" + r},                    // high at the end
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
}

// The number of replacements is fixed too: a cut-off but valid start such as E2 82 gives one,
// while C0 AF gives one for each byte because C0 cannot start a sequence.
TEST(Utf8, InvalidBytesBecomeReplacementCharactersAndDecodingResynchronises) {
  const std::u16string r = kReplacement;
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"\x80", r},
      {"a\xBF" "b", u"a" + r + u"b"},
      {"\xFF\xFE", r + r},
      {"\xC0\xAF", r + r},             // overlong "/", lead never valid
      {"\xC1\xBF", r + r},
      {"\xF5\x80\x80\x80", r + r + r + r},  // beyond U+10FFFF at the lead
      {"\xE2\x82", r},                  // truncated at the end
      {"\xE2\x82" "A", r + u"A"},         // truncated before an ASCII byte
      {"\xF0\x9F\x92", r},
      {"\xC3" "\xC3\xA9", r + u"\u00E9"},  // a lead byte interrupting a sequence
  };
  for (const Case& c : cases) EXPECT_TRUE(Utf8ToUtf16(c.utf8) == c.utf16) << testing::PrintToString(c.utf8);

  // Overlong forms, encoded surrogates and values above U+10FFFF that pass the lead-byte
  // test still decode to replacements only, and what follows them survives.
  const std::string sneaky[] = {"\xE0\x80\xAF", "\xF0\x80\x80\xAF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80"};
  for (const std::string& s : sneaky) {
    const std::u16string got = Utf8ToUtf16(s + "z");
    ASSERT_FALSE(got.empty()) << testing::PrintToString(s);
    EXPECT_EQ(got.back(), u'z');
    // The first unit that is not U+FFFD must be the final z. How many replacements come before it
    // is left open.
    EXPECT_EQ(got.find_first_not_of(u'\uFFFD'), got.size() - 1) << testing::PrintToString(s);
  }
}

// Random bytes and random code units: the output is always well formed, and converting
// it again changes nothing.
TEST(Utf8, ArbitraryInputGivesWellFormedStableOutput) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 64, '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    const std::u16string once = Utf8ToUtf16(bytes);
    ASSERT_TRUE(IsWellFormed(once));
    ASSERT_TRUE(Utf8ToUtf16(Utf16ToUtf8(once)) == once);

    std::u16string units(random() % 64, u'\0');
    // About one unit in eight is forced into the surrogate range, so that lone halves and chance
    // pairs turn up often.
    for (char16_t& u : units) u = static_cast<char16_t>(random() % 8 == 0 ? 0xD800 + random() % 0x800 : random() % 0x10000);
    const std::string utf8 = Utf16ToUtf8(units);
    const std::u16string back = Utf8ToUtf16(utf8);
    ASSERT_TRUE(IsWellFormed(back));
    // The result is compared as UTF-8, not with units, because lone surrogates in units have
    // already become U+FFFD.
    ASSERT_EQ(Utf16ToUtf8(back), utf8);
  }
}

}  // namespace
}  // namespace salvor
