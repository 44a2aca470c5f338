// The texts of a drive record: the grouped size and the narrow fields of an entry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/utf8.h"
#include "source/drive_list.h"

namespace salvor {
namespace {

TEST(DriveTexts, SizeIsTruncatedKeptAs32BitsAndGroupedByThree) {
  const struct {
    double size;
    const char* text;
  } kCases[] = {
      {0, "0"},
      {7, "7"},
      {12, "12"},
      {123, "123"},
      {1000, "1 000"},
      {123456, "123 456"},
      {1234567, "1 234 567"},
      {1234.99, "1 234"},                  // toward zero
      {4294967295.0, "4 294 967 295"},
      {4294967296.0 + 5, "5"},             // "%u" of the low 32 bits
      {-5, "0"},                           // untrusted: negatives give 0
      {-0.5, "0"},
      {std::nan(""), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
      {1e300, "0"},                        // beyond a 64-bit integer
      {9223372036854775807.0, "0"},        // 2^63 after rounding: beyond it too
      {9223372036854774784.0, "4 294 966 272"},  // the largest double below 2^63
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(DriveSizeText(c.size).ToUtf8(), c.text);
  }
}

TEST(DriveTexts, NarrowFieldsAreReadWithinTheirBoundsAndUnicodeOnlyByTheRule) {
  // A field as long as its bytes: no terminator, and what follows it is never read.
  struct {
    char field[16];
    char after[4];
  } full = {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}, {'X', 'Y', 'Z', 0}};
  EXPECT_EQ(DriveFieldText(full.field, sizeof full.field).ToUtf8(), "ABCDEFGHIJKLMNOP");

  const char plain[23] = "NTFS";
  EXPECT_EQ(DriveFieldText(plain, sizeof plain).ToUtf8(), "NTFS");
  const char empty[23] = "";
  EXPECT_TRUE(DriveFieldText(empty, sizeof empty).empty());

  // UTF-16 with its byte-order mark and no zero byte: taken as UTF-16.
  const char marked[16] = {'\xFF', '\xFE', '\x2D', '\x4E', '\x87', '\x65', 0};
  EXPECT_EQ(DriveFieldText(marked, sizeof marked), (std::u16string{0xFEFF, 0x4E2D, 0x6587}));
  // The same bytes with an odd length stay code-page text.
  const char odd[16] = {'\xFF', '\xFE', '\x2D', '\x4E', '\x87', 0};
  EXPECT_NE(DriveFieldText(odd, sizeof odd).view().substr(0, 1), std::u16string_view(u"\xFEFF"));
  // Even length but only printable bytes: never put to the Unicode test, stays 8-bit.
  const char ascii[16] = "ABCD";
  EXPECT_EQ(DriveFieldText(ascii, sizeof ascii).ToUtf8(), "ABCD");
  // Code-page text (UTF-8 on POSIX, the ANSI page on Windows) with an odd length.
  const char letter = 'D';
  EXPECT_EQ(DriveFieldText(&letter, 1).ToUtf8(), "D");
}

}  // namespace
}  // namespace salvor
