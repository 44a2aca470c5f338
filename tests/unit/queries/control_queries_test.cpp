// The control queries by the numbers hosts post: written out here, not taken from
// abi/query_types.h, so that a wrong number in that table fails.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "queries/cancel_query.h"
#include "queries/filter_query.h"
#include "queries/notify_query.h"
#include "queries/set_timeout_query.h"
#include "queries/standard_factory.h"

namespace salvor {
namespace {

// Queries are given up through Release instead of a plain delete, because the query itself decides
// when and how it is destroyed.
struct Released {
  void operator()(xBaseQuery* query) const { query->Release(); }
};
using QueryPtr = std::unique_ptr<xBaseQuery, Released>;

// The factory is a temporary and is gone when this returns, so the query must not depend on it.
QueryPtr Make(uint32_t type, const void* record) { return QueryPtr(StandardFactory().Create(type, record)); }

TEST(ControlQueries, StartStatesPrioritiesAndNames) {
  const sCancel cancel(0, 1);
  const uint32_t words[2] = {5, 0};
  const sNotify notice(WString(u"n"), 1, 3);
  // What record means depends on the type: a structure for 3 and 66, two words for 5, and for 43
  // the number 250 itself dressed up as a pointer. Type 4 is posted without one.
  struct Case {
    uint32_t type;
    const void* record;
    int32_t typeField;
    uint8_t state;
    uint8_t priority;
    const char16_t* name;
  } cases[] = {
      {3, &cancel, 3, abi::kControlAnswered, 2, u"qCancel"},
      {4, nullptr, 4, abi::kControlOnly, 2, u"qCancelInternal"},
      {5, words, 5, abi::kControlAnswered, 2, u"qFilter"},
      {43, reinterpret_cast<const void*>(uintptr_t{250}), 43, abi::kControlAnswered, 3, u"qSetTimeout"},
      {66, &notice, 66, abi::kAnswered, 255, u"qNotify"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    QueryPtr query = Make(c.type, c.record);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->type, c.typeField);
    EXPECT_EQ(query->State(), c.state);
    EXPECT_EQ(query->priority, c.priority);
    EXPECT_EQ(query->name, c.name);
    // Only the filter query replaces a waiting query of its own type.
    EXPECT_EQ(query->replaceSameType, c.type == 5 ? 1 : 0);
  }
}

TEST(ControlQueries, CancelRecordIsCopiedOrDefaultsToEverything) {
  // The two values differ, so fields copied in the wrong order would be noticed.
  const sCancel posted(1, 0);
  QueryPtr withRecord = Make(3, &posted);
  const auto* record = static_cast<const sCancel*>(withRecord->GetControlRecord());
  EXPECT_EQ(record->stopRecover, 1);
  EXPECT_EQ(record->stopParse, 0);
  EXPECT_EQ(withRecord->Describe(), u"test\nParams:stopRecover=1 stopParse=0");

  // Both cancel types fall back to a full cancel when the host posts no record.
  for (uint32_t type : {3u, 4u}) {
    QueryPtr bare = Make(type, nullptr);
    const auto* defaults = static_cast<const sCancel*>(bare->GetControlRecord());
    EXPECT_TRUE(defaults->IsFull()) << type;
  }
}

TEST(ControlQueries, FilterReadsTwoWordsAtTheRecordPointer) {
  const uint32_t words[2] = {0x11223344, 0x55667788};
  QueryPtr query = Make(5, words);
  uint64_t seen;
  // Copying the bytes out reads the record without assuming its type or alignment.
  std::memcpy(&seen, query->GetControlRecord(), sizeof seen);
  // The first word is the low half: 0x11223344 and 0x55667788 combine to 0x5566778811223344.
  EXPECT_EQ(seen, 0x5566778811223344ull);
  EXPECT_EQ(query->Describe(), u"test set filter = 5566778811223344");
  QueryPtr none = Make(5, nullptr);
  std::memcpy(&seen, none->GetControlRecord(), sizeof seen);
  EXPECT_EQ(seen, 0u);
}

TEST(ControlQueries, SetTimeoutKeepsThePointersOwnValue) {
  // 4096 is not an address of anything. A query that followed the pointer instead of storing its
  // value would crash here, and for the same reason null is simply a timeout of 0.
  QueryPtr query = Make(43, reinterpret_cast<const void*>(uintptr_t{4096}));
  EXPECT_EQ(*static_cast<const uint32_t*>(query->GetControlRecord()), 4096u);
  QueryPtr zero = Make(43, nullptr);
  EXPECT_EQ(*static_cast<const uint32_t*>(zero->GetControlRecord()), 0u);
}

TEST(ControlQueries, NoticeKeepsItsOwnCopyOfTheRecord) {
  auto posted = std::make_unique<sNotify>(WString(u"disk low"), 12, 1);
  QueryPtr query = Make(66, posted.get());
  posted.reset();  // the host may free its record at once
  auto& notice = static_cast<qNotify&>(*query);
  EXPECT_EQ(notice.record.description, u"disk low");
  EXPECT_EQ(notice.record.code, 12);
  EXPECT_EQ(notice.record.type, 1);
  // Code and type are printed in hexadecimal, so 12 appears as c.
  EXPECT_EQ(notice.Describe(), u"test\nParams:description=disk low, code=c, type=1");
}

// An unknown type below 256 still yields a query, so the host gets an answer to read. The type in
// the text is hexadecimal: 255 becomes ff.
TEST(ControlQueries, UnknownTypesBecomeANotice) {
  for (auto [type, text] : {std::pair{6u, u"Query with type 6 not found"}, std::pair{255u, u"Query with type ff not found"},
                            std::pair{0u, u"Query with type 0 not found"}}) {
    QueryPtr query = Make(type, nullptr);
    // This has to be an assertion that stops the test, since the cast below is valid only for a
    // notice.
    ASSERT_EQ(query->type, 66);
    auto& notice = static_cast<qNotify&>(*query);
    EXPECT_EQ(notice.record.description, text);
    EXPECT_EQ(notice.record.code, 3);
    EXPECT_EQ(notice.record.type, 2);
    EXPECT_EQ(notice.State(), abi::kAnswered);
  }
}

TEST(ControlQueries, TypesOf256AndMoreGiveNoQuery) {
  StandardFactory factory;
  // The list starts with one entry, so finding it empty proves that CreateList clears it even when
  // it has nothing to add.
  std::vector<xBaseQuery*> list{nullptr};
  EXPECT_EQ(factory.CreateList(300, nullptr, list), 0);
  EXPECT_TRUE(list.empty());
}

TEST(ControlRecords, CancelAndNoticeMarshalAndComeBack) {
  sCancel cancel(1, 0);
  mCancel* plainCancel = nullptr;
  ASSERT_TRUE(cancel.Marshal(&plainCancel));
  EXPECT_EQ(plainCancel->stopRecover, 1);
  EXPECT_EQ(plainCancel->stopParse, 0);
  sCancel back;
  EXPECT_TRUE(back.Unmarshal(plainCancel));
  EXPECT_EQ(back.stopRecover, 1);
  EXPECT_TRUE(cancel.FreeMarshaled(plainCancel));
  // Null is accepted and counts as success, so a caller can free without checking first.
  EXPECT_TRUE(cancel.FreeMarshaled(nullptr));

  const char16_t withZero[] = u"ab\0cd";
  // The explicit length of 5 carries the text past the embedded zero. Marshal keeps all five
  // characters, while Unmarshal stops at the zero and returns two, so this record does not survive
  // the round trip whole.
  sNotify notice(WString(withZero, 5), -3, 0x1f);
  mNotify* plain = nullptr;
  ASSERT_TRUE(notice.Marshal(&plain));
  EXPECT_EQ(SysStringLen(plain->description), 5u) << "the whole length goes out";
  EXPECT_EQ(plain->code, -3);
  EXPECT_EQ(plain->type, 0x1f);
  sNotify unmarshalled;
  EXPECT_TRUE(unmarshalled.Unmarshal(plain));
  EXPECT_EQ(unmarshalled.description, u"ab") << "taken up to the first zero";
  // The negative code prints as its 32-bit pattern: -3 is fffffffd.
  EXPECT_EQ(unmarshalled.ToString(), u"description=ab, code=fffffffd, type=1f");
  EXPECT_TRUE(notice.FreeMarshaled(plain));

  // The target still holds "ab" from before, so a null description must clear the old text and not
  // just be skipped.
  mNotify empty{nullptr, 0, 0};
  EXPECT_TRUE(unmarshalled.Unmarshal(&empty));
  EXPECT_TRUE(unmarshalled.description.empty());
  EXPECT_TRUE(notice.FreeMarshaled(nullptr));
  EXPECT_EQ(sCancel(0, 1).ToString(), u"stopRecover=0 stopParse=1");
}

}  // namespace
}  // namespace salvor
