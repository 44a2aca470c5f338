/*
 * Checks how characters that a Windows name cannot hold are carried in names and turned back. Each
 * is moved to U+F000 plus its own code, so a colon, 3A, becomes U+F03A. Turning back is limited so
 * that it cannot create a separator, a NUL or a dot component.
 */
#include "platform/escaped_names.h"

#include <gtest/gtest.h>

#include "platform/path.h"

namespace salvor::os {
namespace {

TEST(EscapedNames, WhatAWindowsNameCannotHoldTravelsEscapedAndComesBack) {
  struct Case {
    const char* what;
    std::u16string name, escaped;
  };
  const Case cases[] = {
      {"plain", u"report.doc", u"report.doc"},
      {"backslash", u"q\\same.txt", u"q\uF05Csame.txt"},
      {"reserved characters", u"a:b*c?d\"e<f>g|h", u"a\uF03Ab\uF02Ac\uF03Fd\uF022e\uF03Cf\uF03Eg\uF07Ch"},
      {"control characters", u"t\tab\x1f" u"x\x7f", u"t\uF009ab\uF01Fx\uF07F"},
      {"a trailing dot", u"trail.", u"trail\uF02E"},
      {"a trailing blank", u"sp ", u"sp\uF020"},
      {"only the last of several", u"a. .", u"a. \uF02E"},
      {"dots and blanks inside stay", u" .a b.c", u" .a b.c"},
      {"non-ASCII stays", u"\u00e9\u4e2d\U0001F600", u"\u00e9\u4e2d\U0001F600"},
      {"a separator no Linux name holds is left to the safe component", u"a/b", u"a/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EscapeForWindowsName(c.name), c.escaped);
    EXPECT_EQ(UnescapeText(c.escaped), c.name);
    EXPECT_EQ(UnescapeComponent(c.escaped), c.name);
  }
}

TEST(EscapedNames, NeitherASeparatorNorANulNorADotComponentComesBack) {
  // U+F02F would become a slash and split the name, so it stays escaped.
  EXPECT_EQ(UnescapeText(u"a\uF02Fb"), u"a\uF02Fb");
  EXPECT_EQ(UnescapeText(std::u16string(u"a\uF000b")), u"a\uF000b");
  EXPECT_EQ(UnescapeText(u"\uF041\uF07F\uF080"), u"A\x7f\uF080") << "the range ends at U+F07F";
  // A source may hold the escaped forms themselves: a component never becomes "." or "..".
  for (const std::u16string dots : {u"\uF02E", u"\uF02E\uF02E", u".\uF02E"}) {
    EXPECT_EQ(UnescapeComponent(dots), dots);
    EXPECT_EQ(ToPosixPath(u"C:\\out\\" + dots + u"\\x"), u"C:/out/" + dots + u"/x");
  }
  // Three dots are an ordinary name, so this one is turned back.
  EXPECT_EQ(UnescapeComponent(u"..\uF02E"), u"...");
}

TEST(EscapedNames, ThePosixFormOfAPathTurnsThemBack) {
  EXPECT_EQ(ToPosixPath(u"\\\\?\\/out\\a\uF03Ab\\trail\uF02E"), u"/out/a:b/trail.");
  // The restored backslash is part of the name, so separators have to be converted before the
  // escapes are turned back.
  EXPECT_EQ(ToPosixPath(u"/out/q\uF05Csame.txt"), u"/out/q\\same.txt") << "still one component";
  EXPECT_EQ(ToPosixPath(u"/out/x\uF02Fy"), u"/out/x\uF02Fy");
}

}  // namespace
}  // namespace salvor::os
