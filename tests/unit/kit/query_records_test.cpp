#include "kit/query_records.h"

#include <gtest/gtest.h>

#include <any>
#include <cstddef>
#include <string>

#include "base/wstring.h"
#include "records/s_data_info.h"
#include "records/s_item_info.h"
#include "records/s_node_info.h"
#include "records/s_progress.h"
#include "records/s_progress_ex.h"
#include "records/s_user_form.h"

namespace salvor::kit {
namespace {

std::size_t OffsetIn(const void* query, const void* field) {
  return static_cast<std::size_t>(static_cast<const char*>(field) - static_cast<const char*>(query));
}

// Query objects laid out the way query classes lay out their data after the base part.
template <typename Record>
struct RecordQuery {
  abi::QueryView view{};
  Record record;
};

template <typename Record>
struct GenerateRecordQuery {
  abi::QueryView view{};
  int32_t generateType = 0;
  const void* generateRecord = nullptr;
  Record record;
};

struct CountQuery {
  abi::QueryView view{};
  sObjID request;
  int32_t count = 0;
};

struct DataQuery {
  abi::QueryView view{};
  sObjID request;
  sDataInfo answer;
};

struct TreeRootQuery {
  abi::QueryView view{};
  WString path;
  sNodeInfo node;
};

struct IconsQuery {
  abi::QueryView view{};
  const uint32_t* icons = nullptr;
  int32_t count = 0;
};

sObjectInfo Described(uint64_t id, uint64_t parent) {
  sObjectInfo info(sObjID(sBaseID(id, 1, 0, 2), sBaseID(parent, 1, 0, 1)));
  info.alias = WString(u"File");
  return info;
}

TEST(QueryRecords, RecordsAfterTheBaseAndAfterTheFollowUpFields) {
  RecordQuery<sNodeInfo> node;
  ASSERT_EQ(OffsetIn(&node, &node.record), kRecordOffset);
  node.view.type = 24;
  node.record.info = Described(0x2A, 5);
  node.record.name = WString(u"docs");
  node.record.icon_id = 23;
  node.record.count_type = 2;
  const std::any decoded = DecodeQueryRecord(&node);
  ASSERT_EQ(decoded.type(), typeid(NodeInfo));
  const auto& n = std::any_cast<const NodeInfo&>(decoded);
  EXPECT_EQ(n.name, u"docs");
  EXPECT_EQ(n.icon_id, 23u);
  EXPECT_EQ(n.count_type, 2);
  EXPECT_EQ(n.info.id.own.id, 0x2Au);
  EXPECT_EQ(n.info.id.parent.id, 5u);
  EXPECT_EQ(n.info.alias, u"File");
  EXPECT_EQ(n.info.data_state, 2u);

  GenerateRecordQuery<sProgress> progress;
  ASSERT_EQ(OffsetIn(&progress, &progress.record), kGenerateRecordOffset);
  progress.record = sProgress(WString(u"Reading"), 55, 1, 9);
  for (int32_t type : {64, 73}) {
    progress.view.type = type;
    const auto p = std::any_cast<Progress>(DecodeQueryRecord(&progress));
    EXPECT_EQ(p.action, u"Reading");
    EXPECT_EQ(p.percent, 55);
    EXPECT_EQ(p.k, 9);
  }

  GenerateRecordQuery<sProgressEx> detailed;
  detailed.view.type = 80;
  detailed.record.readAverage = 4096;
  detailed.record.rows = {sReportRow(WString(u"Files"), 3)};
  const auto ex = std::any_cast<ProgressEx>(DecodeQueryRecord(&detailed));
  EXPECT_EQ(ex.readAverage, 4096);
  ASSERT_EQ(ex.rows.size(), 1u);
  EXPECT_EQ(ex.rows[0].text, u"Files");
}

TEST(QueryRecords, AnswersThatFollowARequestIdentifier) {
  CountQuery count;
  ASSERT_EQ(OffsetIn(&count, &count.count), kAfterObjIDOffset);
  count.view.type = 21;
  count.request = sObjID(sBaseID(7, 1, 0), sBaseID(3, 1, 0));
  count.count = 12;
  const auto c = std::any_cast<CountAnswer>(DecodeQueryRecord(&count));
  EXPECT_EQ(c.count, 12);
  EXPECT_EQ(c.request.own.id, 7u);
  EXPECT_EQ(c.request.parent.id, 3u);

  DataQuery data;
  ASSERT_EQ(OffsetIn(&data, &data.answer), kAfterObjIDOffset);
  data.view.type = 23;
  data.request = sObjID(sBaseID(9, 1, 0), sBaseID(4, 1, 0));
  data.answer.info = Described(9, 4);
  data.answer.views.resize(1);
  data.answer.views[0].m_type = 16;
  data.answer.views[0].file.name = WString(u"Properties");
  data.answer.views[0].table.header = {WString(u"Name"), WString(u"Value")};
  data.answer.views[0].table.rows = {{WString(u"Size"), WString(u"1,024")}};
  const auto d = std::any_cast<DataAnswer>(DecodeQueryRecord(&data));
  EXPECT_EQ(d.request.own.id, 9u);
  ASSERT_EQ(d.answer.views.size(), 1u);
  EXPECT_EQ(d.answer.views[0].file.name, u"Properties");
  EXPECT_EQ(d.answer.views[0].file.kind, -20);
  ASSERT_EQ(d.answer.views[0].table.rows.size(), 1u);
  EXPECT_EQ(d.answer.views[0].table.rows[0][1], u"1,024");

  TreeRootQuery root;
  ASSERT_EQ(OffsetIn(&root, &root.node), kTreeRootNodeOffset);
  root.view.type = 33;
  root.path = WString(u"C:\\images\\disk.dmp");
  root.node.name = WString(u"disk.dmp");
  root.node.icon_id = 14;
  const auto r = std::any_cast<TreeRootAnswer>(DecodeQueryRecord(&root));
  EXPECT_EQ(r.path, u"C:\\images\\disk.dmp");
  EXPECT_EQ(r.node.name, u"disk.dmp");
  EXPECT_EQ(r.node.icon_id, 14u);
}

TEST(QueryRecords, ItemsFormsAndPlainValues) {
  RecordQuery<sItemInfo> item;
  item.view.type = 25;
  item.record.info = Described(11, 4);
  const char16_t name[] = {u'a', 0, u'b'};
  item.record.fields = {sField(WString(u"Name"), WString(name, 3)), sField(WString(u"Size"), 10)};
  item.record.fields[1].flags = 0x06;
  item.record.fields[1].kinds = {2};
  const auto i = std::any_cast<ItemInfo>(DecodeQueryRecord(&item));
  ASSERT_EQ(i.fields.size(), 2u);
  EXPECT_EQ(i.fields[0].text, std::u16string(name, 3));  // the host sees the whole string
  EXPECT_EQ(i.fields[1].name, u"Size");
  EXPECT_EQ(i.fields[1].value, 10);
  EXPECT_EQ(i.fields[1].kinds, std::vector<int32_t>{2});

  RecordQuery<sUserForm> form;
  form.view.type = 37;
  sControl message(kControlMessage);
  message.text = WString(u"Nothing to recover");
  sControl ok(kControlButton);
  ok.text = WString(u"&Ok");
  ok.cmdGUI = 3;
  ok.defaultButton = 1;
  form.record.controls = {message, ok};
  const auto f = std::any_cast<UserForm>(DecodeQueryRecord(&form));
  ASSERT_EQ(f.controls.size(), 2u);
  EXPECT_EQ(f.controls[0].type, 2);
  EXPECT_EQ(f.controls[0].text, u"Nothing to recover");
  EXPECT_EQ(f.controls[1].cmdGUI, 3);
  EXPECT_EQ(f.controls[1].defaultButton, 1);
  EXPECT_EQ(f.controls[1].table.selection, -1);

  const uint32_t ids[] = {101, 102, 103};
  IconsQuery icons;
  icons.view.type = 32;
  icons.icons = ids;
  icons.count = 3;
  EXPECT_EQ(std::any_cast<IconsAnswer>(DecodeQueryRecord(&icons)).icons, (std::vector<uint32_t>{101, 102, 103}));
  icons.count = -1;
  EXPECT_TRUE(std::any_cast<IconsAnswer>(DecodeQueryRecord(&icons)).icons.empty());

  struct {
    abi::QueryView view{};
    alignas(8) uint64_t value = 0x0000000500000007;
  } filter;
  filter.view.type = 5;
  EXPECT_EQ(std::any_cast<uint64_t>(DecodeQueryRecord(&filter)), 0x0000000500000007u);
  filter.view.type = 300;
  EXPECT_FALSE(DecodeQueryRecord(&filter).has_value());
  filter.view.type = 74;  // nothing to recover, silent: no record
  EXPECT_FALSE(DecodeQueryRecord(&filter).has_value());
}

}  // namespace
}  // namespace salvor::kit
