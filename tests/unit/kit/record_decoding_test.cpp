/*
 * Feeds hand-built raw records to the decoders and checks the plain values that come back. One
 * test gives negative counts and null arrays and expects empty parts; the other decodes an
 * identifier record and a parameter list and compares their fields.
 */
#include "kit/record_decoding.h"

#include <gtest/gtest.h>

#include "base/bstr.h"
#include "records/s_obj_id.h"
#include "records/s_params_list.h"

namespace salvor::kit {
namespace {

TEST(RecordDecoding, BadCountsAndNullArraysReadAsEmpty) {
  BSTR title = AllocBstr(u"T");
  BSTR titles[] = {title};
  const mTable negative{titles, -2, nullptr, nullptr, 4};
  const Table t = Decode(negative);
  EXPECT_TRUE(t.header.empty());
  EXPECT_TRUE(t.rows.empty());

  // The row is counted but has no cell array, so it must stay in the result as a row without
  // cells.
  BSTR* rows[] = {nullptr};
  const mTable nullRow{titles, 1, rows, nullptr, 1};
  const Table r = Decode(nullRow);
  ASSERT_EQ(r.header.size(), 1u);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_TRUE(r.rows[0].empty());

  const mFileInfo noBytes{1, nullptr, 64, nullptr, 0};
  EXPECT_TRUE(Decode(noBytes).data.empty());
  const mProgressEx noRows{nullptr, 0, 0, 0, nullptr, 9, 0};
  EXPECT_TRUE(Decode(noRows).rows.empty());
  SysFreeString(title);
}

TEST(RecordDecoding, IdentifierRecordsThroughBothTables) {
  // The eight numbers all differ, so a field taken from the wrong place shows up.
  const sObjID id(sBaseID(0xFFFFFFFFFFFFFFFF, 2, 3, 4), sBaseID(5, 6, 7, 8));
  const auto own = DecodeRecord<mBaseID>(&id);  // slot 0: the own identifier only
  ASSERT_TRUE(own);
  EXPECT_EQ(own->id, 0xFFFFFFFFFFFFFFFFu);
  EXPECT_EQ(own->type, 4u);
  const auto both = DecodeObjIDRecord(&id);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->own.sub_id, 3u);
  EXPECT_EQ(both->parent.root_id, 6u);
  EXPECT_EQ(both->parent.type, 8u);

  sParamsList params;
  params.Add(WString(u"key"), WString(u"value"));
  const auto list = DecodeRecord<mParamsList>(&params);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->pairs.size(), 1u);
  EXPECT_EQ(list->pairs[0].second, u"value");
}

}  // namespace
}  // namespace salvor::kit
