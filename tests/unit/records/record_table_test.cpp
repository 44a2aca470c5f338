// Every record class as a host sees it: slot 0 Marshal, 1 FreeMarshaled, 2 Unmarshal,
// called through the table at the record's start with the member-call convention.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "abi/record_calls.h"
#include "records/plain_memory.h"
#include "records/plain_text.h"
#include "records/s_corrupt.h"
#include "records/s_data_info.h"
#include "records/s_field_table.h"
#include "records/s_init.h"
#include "records/s_item_info.h"
#include "records/s_item_page.h"
#include "records/s_nodes_info.h"
#include "records/s_params_list.h"
#include "records/s_produc_feature.h"
#include "records/s_progress_ex.h"
#include "records/s_recover.h"
#include "records/s_table.h"
#include "records/s_user_form.h"
#include "record_test_support.h"

namespace salvor {
namespace {

// Marshal through slot 0, Unmarshal the result into a fresh record through slot 2, and
// free through slot 1 (null first); `same` compares the record with its copy.
template <typename Record, typename M, typename Same>
void ThroughTheTable(Record& record, Same same) {
  M* plain = nullptr;
  ASSERT_TRUE(abi::CallMarshal<M>(&record, &plain));
  ASSERT_NE(plain, nullptr);
  Record back;
  EXPECT_TRUE(abi::CallUnmarshal<M>(&back, plain));
  same(record, back);
  EXPECT_TRUE(abi::CallFreeMarshaled<M>(&record, nullptr));
  EXPECT_TRUE(abi::CallFreeMarshaled<M>(&record, plain));
}

TEST(RecordTable, EveryClassAnswersSlotsZeroToTwo) {
  using test::U8;
  {
    sObjectInfo r(sObjID(sBaseID(3, 1, 0, 5), sBaseID(1, 1, 0)));
    r.alias = WString(u"a");
    // The first plain form of the identifier family is mBaseID.
    ThroughTheTable<sObjectInfo, mBaseID>(r, [](auto& a, auto& b) {
      EXPECT_TRUE(a.Equals(b));
      EXPECT_TRUE(b.alias.empty());
    });
  }
  {
    sNodesInfo r;
    r.nodes.resize(2);
    r.nodes[1].name = WString(u"n");
    ThroughTheTable<sNodesInfo, mNodesInfo>(r, [](auto& a, auto& b) {
      ASSERT_EQ(b.nodes.size(), 2u);
      EXPECT_EQ(U8(b.nodes[1].name), U8(a.nodes[1].name));
    });
  }
  {
    sItemInfo r;
    r.fields = {sField(WString(u"Name"), WString(u"f"))};
    ThroughTheTable<sItemInfo, mItemInfo>(r, [](auto&, auto& b) {
      ASSERT_EQ(b.fields.size(), 1u);
      EXPECT_EQ(U8(b.fields[0].name), "Name");
    });
  }
  {
    sItemPage r;
    r.number = 4;
    ThroughTheTable<sItemPage, mItemPage>(r, [](auto&, auto& b) { EXPECT_EQ(b.number, 4); });
  }
  {
    sDataInfo r;
    r.views.resize(1);
    r.views[0].m_type = 2;
    ThroughTheTable<sDataInfo, mDataInfo>(r, [](auto&, auto& b) {
      ASSERT_EQ(b.views.size(), 1u);
      EXPECT_EQ(b.views[0].m_type, 2);
    });
  }
  {
    sField r(WString(u"n"), WString(u"t"));
    // sField's first plain form is mSimpleField.
    ThroughTheTable<sField, mSimpleField>(r, [](auto&, auto& b) {
      EXPECT_EQ(U8(b.text), "t");
      EXPECT_TRUE(b.name.empty());
    });
  }
  {
    sTableEx r;
    r.header = {WString(u"h")};
    r.selection = 2;
    ThroughTheTable<sTableEx, mFieldTable>(r, [](auto&, auto& b) {
      EXPECT_EQ(b.header.size(), 1u);
      EXPECT_EQ(b.selection, -1);  // not part of the first plain form
    });
  }
  {
    sTable r;
    r.rows = {{WString(u"x")}};
    ThroughTheTable<sTable, mTable>(r, [](auto&, auto& b) { EXPECT_EQ(b.rows.size(), 1u); });
  }
  {
    sParamsList r;
    r.Add(WString(u"k"), WString(u"v"));
    ThroughTheTable<sParamsList, mParamsList>(r, [](auto&, auto& b) { EXPECT_EQ(b.pairs.size(), 1u); });
  }
  {
    sInit r;
    r.fname = WString(u"f");
    ThroughTheTable<sInit, mInit>(r, [](auto&, auto& b) { EXPECT_EQ(U8(b.fname), "f"); });
  }
  {
    sProgressEx r;
    r.rows = {sReportRow(WString(u"r"), 1)};
    ThroughTheTable<sProgressEx, mProgressEx>(r, [](auto&, auto& b) { EXPECT_EQ(b.rows.size(), 1u); });
  }
  {
    sCorrupt r;
    r.msg = WString(u"m");
    ThroughTheTable<sCorrupt, mCorrupt>(r, [](auto&, auto& b) { EXPECT_EQ(U8(b.msg), "m"); });
  }
  {
    sUserForm r;
    r.controls = {sControl(kControlButton)};
    ThroughTheTable<sUserForm, mUserForm>(r, [](auto&, auto& b) {
      ASSERT_EQ(b.controls.size(), 1u);
      EXPECT_EQ(b.controls[0].type, 1);
    });
  }
  {
    sRecover r;
    r.objects.resize(3);
    ThroughTheTable<sRecover, mRecover>(r, [](auto&, auto& b) { EXPECT_EQ(b.objects.size(), 3u); });
  }
  {
    sProducFeature r;
    r.flags[3] = 1;
    ThroughTheTable<sProducFeature, mProducFeature>(r, [](auto&, auto& b) { EXPECT_EQ(b.flags[3], 1); });
  }
}

TEST(RecordTable, FailedMarshalReleasesWhatItFilled) {
  // Run under the address sanitizer this shows no leak: the half-filled structure and
  // its string are freed before the failure goes on.
  EXPECT_THROW(MarshalNew<mReportRow>(
                   [](mReportRow& p) {
                     p.text = MarshalText(WString(u"half"));
                     throw std::bad_alloc();
                   },
                   [](mReportRow& p) { SysFreeString(p.text); }),
               std::bad_alloc);
}

TEST(RecordTable, ResourceNumbersAreNotAddresses) {
  for (uintptr_t id : {1u, 7u, 0xFFFFu}) EXPECT_TRUE(UnmarshalResourceText(test::ResourceNumber(id)).empty());
  test::OwnedBstr real(u"real");
  EXPECT_EQ(test::U8(UnmarshalResourceText(real.get())), "real");
  EXPECT_TRUE(UnmarshalResourceText(nullptr).empty());
}

}  // namespace
}  // namespace salvor
