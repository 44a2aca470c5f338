// How the command writes texts: a CSV field, a terminal line, an error in words.
#include <gtest/gtest.h>

#include <system_error>

#include "csv_text.h"
#include "date_text.h"
#include "output_words.h"
#include "platform/utf8.h"
#include "shown_text.h"

namespace salvor::cli {
namespace {

TEST(CsvText, FieldsAsRfc4180QuotesThem) {
  struct Case {
    const char* text;
    const char* field;
  };
  const Case cases[] = {
      {"plain/name.txt", "plain/name.txt"},
      {"", ""},
      {"a,b.txt", "\"a,b.txt\""},
      {"say \"hi\".txt", "\"say \"\"hi\"\".txt\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},  // a formula stays text
      {"+1", "'+1"},
      {"-rf", "'-rf"},
      {"@sum", "'@sum"},
      {"C:/a=b", "C:/a=b"},  // only a leading sign counts
      {"\xC3\xA9t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt"},
      {"\xE2\x80\xBDx", "\xE2\x80\xBDx"},  // U+203D: its low byte is '=', no formula
      {"\r1", "\"'\r1\""},
  };
  // A row takes each text as UTF-8 or as UTF-16, and gives the same line either way; a
  // row used again starts a fresh line.
  CsvRow row;
  for (const Case& c : cases) {
    EXPECT_EQ(CsvField(c.text), c.field) << c.text;
    const std::string line = std::string(c.field) + "," + c.field + "\r\n";
    EXPECT_EQ(row.Add(c.text).Add(Utf8ToUtf16(c.text)).Finish(), line) << c.text;
  }
  EXPECT_EQ(CsvLine({"a", "b,c", ""}), "a,\"b,c\",\r\n");
  EXPECT_EQ(row.Add(std::u16string_view(u"lone \xD800")).Finish(), "lone \xEF\xBF\xBD\r\n");
}

TEST(ShownText, ControlCharactersAreEscapedAndStandInsShown) {
  EXPECT_EQ(Shown(u"bell\u001b[2J.txt"), "bell\\x1B[2J.txt");
  EXPECT_EQ(Shown(u"a\tb\nc\u007f"), "a\\x09b\\x0Ac\\x7F");
  EXPECT_EQ(Shown(u"caf\u00e9"), "caf\xC3\xA9");
  // The stand-ins of characters a Windows name cannot hold show as those characters.
  EXPECT_EQ(Shown(u"what\uF03F.txt q\uF05Csame"), "what?.txt q\\same");
  EXPECT_EQ(Shown(u"\uF01B[31m"), "\\x1B[31m");
  EXPECT_EQ(Shown(u"\uF080"), "\xEF\x82\x80");  // past the stand-ins: itself
}

TEST(OutputWords, SystemErrorsReadTheSameOnBothSystems) {
  struct Case {
    std::errc error;
    const char* words;
  };
  const Case cases[] = {
      {std::errc::permission_denied, "permission denied"},
      {std::errc::operation_not_permitted, "permission denied"},
      {std::errc::no_such_file_or_directory, "no such folder"},
      {std::errc::read_only_file_system, "read-only file system"},
      {std::errc::no_space_on_device, "no space left on device"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorWords(std::make_error_code(c.error)), c.words);
  const std::string other = ErrorWords(std::make_error_code(std::errc::too_many_links));
  ASSERT_FALSE(other.empty());
  EXPECT_TRUE(std::islower(static_cast<unsigned char>(other[0]))) << other;
  EXPECT_NE(other.back(), '.');
}

TEST(DateText, EngineDatesAsIso8601) {
  struct Case {
    const char16_t* text;
    const char* iso;  // null: no date
  };
  const Case cases[] = {
      {u"07.03.2015 14:05:09", "2015-03-07T14:05:09Z"},
      {u"29.02.2024 23:59:59", "2024-02-29T23:59:59Z"},
      {u"01.01.1601 00:00:00", "1601-01-01T00:00:00Z"},
      {u"29.02.2023 00:00:00", nullptr},  // not a leap year
      {u"31.04.2015 00:00:00", nullptr},
      {u"00.01.2015 00:00:00", nullptr},
      {u"07.13.2015 00:00:00", nullptr},
      {u"07.03.2015 24:00:00", nullptr},
      {u"07.03.2015 14:60:00", nullptr},
      {u"7.03.2015 14:05:09", nullptr},  // the plug-in pads the day; anything else is not its form
      {u"07.03.2015T14:05:09", nullptr},
      {u"07.03.2015 14:05:09 ", nullptr},
      {u"N/A", nullptr},
      {u"", nullptr},
      {u"0x.03.2015 14:05:09", nullptr},
  };
  for (const Case& c : cases) {
    const auto iso = IsoDate(c.text);
    if (c.iso == nullptr)
      EXPECT_FALSE(iso) << *iso;
    else
      EXPECT_EQ(iso.value_or("(none)"), c.iso);
  }
}

}  // namespace
}  // namespace salvor::cli
