#include "base/safe_component.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

// A namespace of its own: the tests of this folder are compiled together.
namespace salvor::safe_component_cases {
namespace {

struct Case {
  const char* what;
  std::u16string name;
  std::u16string posix;
  std::u16string windows;
};

TEST(SafeComponent, MakesOneComponentOfAnyName) {
  const Case cases[] = {
      {"plain name", u"report.doc", u"report.doc", u"report.doc"},
      {"separators of both kinds", u"a/b\\c", u"a_b_c", u"a_b_c"},
      {"parent reference", u"..", u"__", u"_"},
      {"current directory", u".", u"_", u"_"},
      {"empty", u"", u"_", u"_"},
      {"traversal", u"../../etc/passwd", u".._.._etc_passwd", u".._.._etc_passwd"},
      {"volume name with colon", u"C:", u"C", u"C"},
      {"colons at both ends", u"::x:y::", u"x:y", u"x_y"},
      {"only colons", u":::", u"_", u"_"},
      {"Windows reserved characters", u"a<b>c\"d|e?f*g", u"a<b>c\"d|e?f*g", u"a_b_c_d_e_f_g"},
      {"control characters", u"a\tb\x01" u"c", u"a\tb\x01" u"c", u"a_b_c"},
      {"embedded NUL", std::u16string(u"a\0b", 3), u"a_b", u"a_b"},
      {"trailing dot and blank", u"name. .", u"name. .", u"name"},
      {"only dots", u"...", u"...", u"_"},
      {"leading blank kept", u" x", u" x", u" x"},
      {"non-ASCII kept", u"Fotos \u00e4\u00f6\u00fc \u65e5\u672c", u"Fotos \u00e4\u00f6\u00fc \u65e5\u672c",
       u"Fotos \u00e4\u00f6\u00fc \u65e5\u672c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeComponent(c.name, ComponentRules::Posix), c.posix) << c.what;
    EXPECT_EQ(SafeComponent(c.name, ComponentRules::Windows), c.windows) << c.what;
  }
}

TEST(SafeComponent, CutsLongNamesKeepingTheExtension) {
  const std::u16string stem(300, u'x');
  for (ComponentRules rules : {ComponentRules::Posix, ComponentRules::Windows}) {
    const std::u16string cut = SafeComponent(stem + u".jpeg", rules);
    EXPECT_EQ(cut.size(), kMaxComponentBytes);
    EXPECT_EQ(cut.substr(cut.size() - 5), u".jpeg");
    EXPECT_EQ(cut.substr(0, 10), std::u16string(10, u'x'));

    // An absurd "extension" is not kept: the name is simply cut.
    const std::u16string longExtension = u"a." + std::u16string(300, u'e');
    EXPECT_EQ(SafeComponent(longExtension, rules), (u"a." + std::u16string(253, u'e')));
  }
}

TEST(SafeComponent, CountsUtf8BytesAndNeverSplitsACharacter) {
  // U+00E4 is 2 bytes, U+65E5 3 bytes, U+1F600 (a surrogate pair) 4 bytes.
  for (const std::u16string& unit : {std::u16string(u"\u00e4"), std::u16string(u"\u65e5"),
                                     std::u16string(u"\U0001F600")}) {
    std::u16string name;
    for (int i = 0; i < 200; ++i) name += unit;
    name += u".txt";
    const std::u16string cut = SafeComponent(name, ComponentRules::Posix);
    const std::string utf8 = Utf16ToUtf8(cut);
    EXPECT_LE(utf8.size(), kMaxComponentBytes);
    EXPECT_GT(utf8.size(), kMaxComponentBytes - 4);
    EXPECT_EQ(Utf8ToUtf16(utf8), cut) << "a character was split";
    EXPECT_EQ(cut.substr(cut.size() - 4), u".txt");
  }
}

TEST(SafeComponent, KeepsEscapedCharactersAndCountsEachAsOneByte) {
  // A name escaped for Windows is already a Windows name: both rules keep it.
  const std::u16string escaped = u"a\uF03Ab\uF05Cc\uF02E";
  EXPECT_EQ(SafeComponent(escaped, ComponentRules::Posix), escaped);
  EXPECT_EQ(SafeComponent(escaped, ComponentRules::Windows), escaped);
  // 255 of them are 255 bytes once turned back: not cut.
  const std::u16string full(kMaxComponentBytes, u'\uF03A');
  EXPECT_EQ(SafeComponent(full, ComponentRules::Posix), full);
  EXPECT_EQ(SafeComponent(full + u"\uF03A", ComponentRules::Posix), full);
  // '/' and NUL never come back, so they count as the three bytes they are.
  EXPECT_EQ(ComponentBytes(u"\uF02F"), 3u);
}

TEST(SafeComponent, ACutNeverLeavesAForbiddenEnd) {
  // The cut lands right after a dot or a colon: neither may end the result.
  const std::u16string dots = std::u16string(254, u'x') + u"." + std::u16string(40, u'y');
  const std::u16string windows = SafeComponent(dots, ComponentRules::Windows);
  EXPECT_EQ(windows, std::u16string(254, u'x'));
  EXPECT_EQ(SafeComponent(dots, ComponentRules::Posix), std::u16string(254, u'x') + u".");
  const std::u16string colon = std::u16string(254, u'x') + u":" + std::u16string(40, u'z');
  EXPECT_EQ(SafeComponent(colon, ComponentRules::Posix), std::u16string(254, u'x'));
}

// Windows opens a device for these names in any folder: the file would be nowhere (NUL)
// or the save would hang on a port (AUX, COM1).
TEST(SafeComponent, RespellsDeviceNamesWithTheWindowsRules) {
  struct Device {
    std::u16string name, windows;
  };
  const Device cases[] = {
      {u"CON", u"CON_"},
      {u"nul.txt", u"nul_.txt"},
      {u"aux.c", u"aux_.c"},
      {u"com1.log", u"com1_.log"},
      {u"Prn", u"Prn_"},
      {u"LPT9.tar.gz", u"LPT9_.tar.gz"},  // the part before the first dot decides
      {u"lpt0", u"lpt0_"},
      {u"COM\u00B9", u"COM\u00B9_"},  // superscript one
      {u"Con .txt", u"Con_ .txt"},      // blanks before the dot do not count
      {u"nul.", u"nul_"},               // nor dots and blanks at the end
      {u"aux. .", u"aux_"},
      {u"::con::", u"con_"},
      {u"nul\uF02E", u"nul_\uF02E"},  // an escaped dot is a dot on the disk of Linux
      // Not devices.
      {u"CONSOLE.txt", u"CONSOLE.txt"},
      {u"com10", u"com10"},
      {u"comx", u"comx"},
      {u"xnul.txt", u"xnul.txt"},
      {u".nul", u".nul"},
      {u"nul_.txt", u"nul_.txt"},
      {u"nul:stream", u"nul_stream"},
  };
  for (const Device& c : cases) {
    EXPECT_EQ(SafeComponent(c.name, ComponentRules::Windows), c.windows) << Utf16ToUtf8(c.name);
  }
  EXPECT_EQ(SafeComponent(u"nul.txt", ComponentRules::Posix), u"nul.txt") << "the POSIX rules alone keep it";
  // Part of a longer component ("Recovered aux.img 5-Mar-09 …") a device word is none.
  EXPECT_EQ(SafeNamePart(u"aux.img", ComponentRules::Windows), u"aux.img");
  EXPECT_EQ(SafeNamePart(u"CON.", ComponentRules::Windows), u"CON");
  // The '_' counts toward the length: a long name with a device word is still one component.
  const std::u16string longName = u"nul." + std::u16string(300, u'x') + u".txt";
  const std::u16string cut = SafeComponent(longName, ComponentRules::Windows);
  EXPECT_EQ(cut.size(), kMaxComponentBytes);
  EXPECT_EQ(cut.substr(0, 5), u"nul_.");
  EXPECT_EQ(cut.substr(cut.size() - 4), u".txt");
}

}  // namespace
}  // namespace salvor::safe_component_cases
