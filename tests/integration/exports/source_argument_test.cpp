#include "exports/source_argument.h"

#include <gtest/gtest.h>

namespace salvor {
namespace {

TEST(SplitSourceArgument, TheLastCharacterMinusOneIsThePassThroughValue) {
  struct Case {
    std::u16string argument;
    std::u16string path;
    uint32_t passThrough;
  };
  const Case cases[] = {
      {u"C:\\images\\disk.dmp\u0001", u"C:\\images\\disk.dmp", 0},
      {u"D:\\b\\Mail.bkf\u0003", u"D:\\b\\Mail.bkf", 2},
      {u"E\u0101", u"E", 0x100},  // the caller keeps only the low byte
      // A longer argument is always split, whatever its last character.
      {u"/tmp/plain.img", u"/tmp/plain.im", u'g' - 1u},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(WString(tc.argument).ToUtf8());
    const auto split = SplitSourceArgument(tc.argument.c_str());
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->path, tc.path);
    EXPECT_EQ(split->passThrough, tc.passThrough);
  }
}

TEST(SplitSourceArgument, ShortOrMissingArgumentsAreRefused) {
  EXPECT_FALSE(SplitSourceArgument(nullptr).has_value());
  EXPECT_FALSE(SplitSourceArgument(u"").has_value());
  EXPECT_FALSE(SplitSourceArgument(u"\u0001").has_value());
}

}  // namespace
}  // namespace salvor
