/*
 * Checks NameVariant twice over: short names against exact results, then names near the component
 * limit against properties that must hold for each number. Every long fixture first passes through
 * SafeComponent unchanged, so a later failure comes from the variant and not from the fixture. The
 * same function and ComponentBytes then judge the variant.
 */
#include "base/name_variant.h"

#include <gtest/gtest.h>

#include <string>

#include "base/safe_component.h"
#include "platform/utf8.h"

namespace salvor {
namespace {

TEST(NameVariant, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(NameVariant(u"report.doc", 2), u"report (2).doc");
  EXPECT_EQ(NameVariant(u"archive.tar.gz", 3), u"archive.tar (3).gz");
  EXPECT_EQ(NameVariant(u"README", 2), u"README (2)");
  EXPECT_EQ(NameVariant(u".profile", 2), u".profile (2)") << "a leading dot is no extension";
  EXPECT_EQ(NameVariant(u"a:b\uF03A.txt", 12), u"a:b\uF03A (12).txt");
}

// Two long names that share their first 255 bytes end up as the same component; each
// variant must still differ from it and fit, or every variant is the same taken name.
TEST(NameVariant, ALongNameIsShortenedAndKeepsTheNumberAndTheExtension) {
  struct Case {
    const char* what;
    std::u16string name;
    std::u16string extension;
  };
  // The fixtures sit at or just under 255 bytes: 125 * 2 + 5 = 255, 83 * 3 + 4 = 253 and 62 * 4 +
  // 4 = 252, where one more character would not fit.
  const Case cases[] = {
      {"ASCII stem", std::u16string(251, u'x') + u".txt", u".txt"},
      {"full length", std::u16string(255, u'x'), u""},
      {"two-byte characters", std::u16string(125, u'\u00e9') + u".jpeg", u".jpeg"},
      {"three-byte characters", std::u16string(83, u'\u65e5') + u".pdf", u".pdf"},
      {"surrogate pairs", [] {
         std::u16string s;
         for (int i = 0; i < 62; ++i) s += u"\U0001F600";
         return s + u".png";
       }(), u".png"},
      {"a long extension", u"a." + std::u16string(253, u'e'), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SafeComponent(c.name, ComponentRules::Posix), c.name) << "the fixture is one full component";
    // The number takes four, five or seven bytes, " (2)" to " (1000)", so the stem must give up a
    // different amount each time.
    for (int k : {2, 10, 1000}) {
      const std::u16string variant = NameVariant(c.name, k);
      const std::string digits = std::to_string(k);
      const std::u16string number = u" (" + std::u16string(digits.begin(), digits.end()) + u")";
      EXPECT_LE(ComponentBytes(variant), kMaxComponentBytes);
      EXPECT_EQ(variant.substr(variant.size() - number.size() - c.extension.size()), number + c.extension);
      EXPECT_EQ(variant.substr(0, 1), c.name.substr(0, 1)) << "the stem's beginning stays";
      EXPECT_EQ(SafeComponent(variant, ComponentRules::Posix), variant) << "a safe component, not cut again";
      EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(variant)), variant) << "a character was split";
    }
  }
}

}  // namespace
}  // namespace salvor
