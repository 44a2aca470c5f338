#include "base/name_upcase.h"

#include <gtest/gtest.h>

#include <string>

namespace salvor {
namespace {

TEST(NameUpcase, FoldsEveryScriptWithCaseAndNothingElse) {
  struct Unit {
    char16_t lower, upper;
  };
  const Unit cases[] = {
      {u'a', u'A'},           {u'z', u'Z'},           {u'\u00e4', u'\u00c4'},  // ä
      {u'\u00ff', u'\u0178'},  // ÿ upper-cases outside Latin-1
      {u'\u0101', u'\u0100'},  // Latin Extended-A: pairs, lower second
      {u'\u03c3', u'\u03a3'},  {u'\u03c2', u'\u03a3'},  // both sigmas
      {u'\u044f', u'\u042f'},  // Cyrillic я
      {u'\u0561', u'\u0531'},  // Armenian
      {u'\uff41', u'\uff21'},  // fullwidth a
      // Units without a one-unit upper case stay.
      {u'A', u'A'},           {u'1', u'1'},           {u'_', u'_'},
      {u'\u00df', u'\u00df'},  // ß upper-cases to two letters
      {u'\u65e5', u'\u65e5'},  {u'\uF03A', u'\uF03A'},  // an escaped colon
      {char16_t(0xD83D), char16_t(0xD83D)},  {char16_t(0xDE00), char16_t(0xDE00)},  // surrogates
  };
  for (const Unit& c : cases) EXPECT_EQ(UpcaseUnit(c.lower), c.upper) << std::hex << static_cast<int>(c.lower);
  EXPECT_EQ(UpcasedName(u"Case.txt"), UpcasedName(u"cASE.TXT"));
  EXPECT_NE(UpcasedName(u"case.txt"), UpcasedName(u"case.txt2"));
}

TEST(NameUpcase, AnUpperCaseUnitStaysAsItIs) {
  // What the table yields is itself upper case: folding twice changes nothing, so two
  // names equal once folded are equal however often.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const char16_t upper = UpcaseUnit(static_cast<char16_t>(c));
    ASSERT_EQ(UpcaseUnit(upper), upper) << std::hex << c;
  }
}

}  // namespace
}  // namespace salvor
