/*
 * Fills a QueryView by hand and checks the snapshot DecodeQuery makes of it, then checks
 * ReadSharedString on good, empty and damaged strings.
 */
#include "kit/query_snapshot.h"

#include <gtest/gtest.h>

#include "base/wstring.h"

namespace salvor::kit {
namespace {

TEST(QuerySnapshot, DecodesEveryBaseFieldOfAQueryObject) {
  const WString name(u"qSubLayer");
  const WString extra;
  abi::QueryView q{};
  // The view holds bare pointers, so both strings stay in scope until the decoding is over.
  q.name = name.raw();
  q.extraText = extra.raw();
  // The two halves differ, so a lost or swapped half would show.
  q.color = 0x0000000700000009ull;
  q.stamp = 1234;
  q.id = 0xABCDEF;
  q.priority = 3;
  q.urgent = 1;
  q.replaceSameType = 1;
  q.type = 17;
  q.flag = abi::kDelivered;
  q.deliveries = 2;

  const QuerySnapshot s = DecodeQuery(&q);
  EXPECT_EQ(s.object, &q);
  EXPECT_EQ(s.type, 17);
  EXPECT_EQ(s.state, abi::kDelivered);
  EXPECT_EQ(s.priority, 3);
  EXPECT_EQ(s.deliveries, 2);
  EXPECT_EQ(s.id, 0xABCDEFu);
  EXPECT_EQ(s.stamp, 1234u);
  EXPECT_EQ(s.color, 0x0000000700000009ull);
  EXPECT_TRUE(s.urgent);
  EXPECT_TRUE(s.replaceSameType);
  // Left unset, to catch a flag read from its neighbour's place.
  EXPECT_FALSE(s.oneAtATime);
  EXPECT_FALSE(s.checkSupersede);
  EXPECT_EQ(s.name, u"qSubLayer");
  EXPECT_EQ(s.extraText, u"");
}

TEST(QuerySnapshot, SharedStringsAreReadThroughTheirHeader) {
  const char16_t withZero[] = {u'a', 0, u'b'};
  const WString zeros(withZero, 3);
  // The length comes from the header, so the zero in the middle does not end the text.
  EXPECT_EQ(ReadSharedString(zeros.raw()), std::u16string(withZero, 3));
  EXPECT_EQ(ReadSharedString(nullptr), u"");
  EXPECT_EQ(ReadSharedString(WString().raw()), u"");

  // A header whose length exceeds its room is not trusted.
  struct {
    // The header lies directly before the characters, where ReadSharedString looks for it.
    WStringData header;
    char16_t chars[4];
  } bad{{nullptr, 1000, 3, 1}, {u'x', u'y', u'z', 0}};
  EXPECT_EQ(ReadSharedString(bad.chars), u"");
  bad.header.length = -1;
  EXPECT_EQ(ReadSharedString(bad.chars), u"");
  // Within the room of 3, the length wins over the characters present: "xyz" reads as "xy".
  bad.header.length = 2;
  EXPECT_EQ(ReadSharedString(bad.chars), u"xy");
}

}  // namespace
}  // namespace salvor::kit
