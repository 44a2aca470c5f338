/*
 * Marshals records that nest other records, such as a node holding an object description or an
 * answer holding views with files and tables, and checks that the nested parts reach the plain
 * struct and come back. Some receivers are filled beforehand to show that Unmarshal replaces old
 * lists rather than adding to them. ToString texts are compared after several round trips, but
 * they cover only part of some records, so other fields are checked directly. The source record
 * frees its struct after the last read from it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "records/s_data_info.h"
#include "records/s_item_info.h"
#include "records/s_item_page.h"
#include "records/s_node_info.h"
#include "records/s_nodes_info.h"
#include "record_test_support.h"

namespace salvor {
namespace {

using test::U8;
using test::Utf8OfBstr;

// Builds a node with non-zero values in its own fields, so that one lost in a round trip shows up
// as a difference. The given id goes into the node's own identifier, with type 2; the parent is id
// 1 under root 1.
sNodeInfo MakeNode(uint64_t id, const char16_t* name) {
  sNodeInfo node;
  node.info = sObjectInfo(sObjID(sBaseID(id, 1, 0, 2), sBaseID(1, 1, 0)));
  node.info.alias = WString(u"Node");
  node.name = WString(name);
  node.type = 3;
  node.icon_id = 0x17;
  node.list_mode = 1;
  node.count_type = 2;
  return node;
}

TEST(NodeInfo, RoundTripAndTraceText) {
  sNodeInfo node = MakeNode(0x2A, u"Volume C");
  mNodeInfo* plain = nullptr;
  ASSERT_TRUE(node.Marshal(&plain));
  EXPECT_EQ(plain->info.own.id, 0x2Au);
  EXPECT_EQ(Utf8OfBstr(plain->info.alias), "Node");
  EXPECT_EQ(Utf8OfBstr(plain->name), "Volume C");
  EXPECT_EQ(plain->icon_id, 0x17u);
  EXPECT_EQ(plain->count_type, 2);
  sNodeInfo back;
  back.Unmarshal(plain);
  EXPECT_EQ(U8(back.ToString()), U8(node.ToString()));
  node.FreeMarshaled(plain);

  // Identifiers and icon_id print in hexadecimal, 0x2A as 2a and 0x17 as 17. MakeNode does not set
  // data_state; the 2 is the description's default.
  EXPECT_EQ(U8(node.ToString()),
            "description:\nid:root_id=1 id=2a sub_id=0 type=2 \nparent:root_id=1 id=1 sub_id=0 type=0 \n"
            " type_view=0 data_state=2 alias=Node\n name=Volume C type=3 icon_id=17 list_mode=1 count_type=2");
}

TEST(NodesInfo, ListRoundTripAndEmptyCases) {
  sNodesInfo list;
  list.nodes = {MakeNode(5, u"a"), MakeNode(6, u"b"), MakeNode(7, u"c")};
  mNodesInfo* plain = nullptr;
  ASSERT_TRUE(list.Marshal(&plain));
  ASSERT_EQ(plain->count, 3);
  EXPECT_EQ(Utf8OfBstr(plain->nodes[2].name), "c");
  sNodesInfo back;
  // The stale node must vanish: three nodes come back, not four.
  back.nodes = {MakeNode(99, u"stale")};
  back.Unmarshal(plain);
  ASSERT_EQ(back.nodes.size(), 3u);
  EXPECT_EQ(back.nodes[1].info.id, 6u);
  EXPECT_EQ(U8(back.nodes[1].name), "b");
  list.FreeMarshaled(plain);

  // The first pass starts with the three nodes read above and must clear them. The later two start
  // empty and check that a null array with a count of 4 or -1 adds nothing.
  for (mNodesInfo empty : {mNodesInfo{nullptr, 0}, mNodesInfo{nullptr, 4}, mNodesInfo{nullptr, -1}}) {
    back.Unmarshal(&empty);
    EXPECT_TRUE(back.nodes.empty());
  }
  sNodesInfo none;
  ASSERT_TRUE(none.Marshal(&plain));
  EXPECT_EQ(plain->count, 0);
  none.FreeMarshaled(plain);
}

TEST(ItemInfo, FieldsAsNamedColumns) {
  sItemInfo item;
  item.info = sObjectInfo(sObjID(sBaseID(9, 1, 0), sBaseID(4, 1, 0)));
  item.text = WString(u"file.txt");
  // The second argument of sField may be text or a number, so Name carries a string and Size the
  // value 12.
  item.fields = {sField(WString(u"Name"), WString(u"file.txt")), sField(WString(u"Size"), 12)};
  mItemInfo* plain = nullptr;
  ASSERT_TRUE(item.Marshal(&plain));
  EXPECT_EQ(Utf8OfBstr(plain->text), "file.txt");
  ASSERT_EQ(plain->fieldsCount, 2);
  EXPECT_EQ(Utf8OfBstr(plain->fields[1].name), "Size");
  EXPECT_EQ(plain->fields[1].simple.value, 12);
  EXPECT_EQ(plain->info.parent.id, 4u);
  sItemInfo back;
  // Five default fields are in place first; the size must drop to 2, with no leftover tail.
  back.fields.resize(5);
  back.Unmarshal(plain);
  ASSERT_EQ(back.fields.size(), 2u);
  EXPECT_EQ(U8(back.fields[0].text), "file.txt");
  EXPECT_EQ(U8(back.text), "file.txt");
  item.FreeMarshaled(plain);
  // The trace consists of the object description alone; text and fields are left out.
  EXPECT_EQ(U8(item.ToString()), "description=" + U8(item.info.ToString()));
}

TEST(ItemPage, CarriedAsItIs) {
  sItemPage page;
  page.folder = sObjID(sBaseID(3, 1, 0), sBaseID(1, 1, 0));
  page.values[0] = 1;
  page.values[2] = 0xFF;
  page.number = -7;
  mItemPage* plain = nullptr;
  ASSERT_TRUE(page.Marshal(&plain));
  EXPECT_EQ(plain->folder.own.id, 3u);
  EXPECT_EQ(plain->values[2], 0xFF);
  // Marshal writes a zero here, so the padding never carries stray memory.
  EXPECT_EQ(plain->pad, 0);
  sItemPage back;
  back.Unmarshal(plain);
  EXPECT_TRUE(back.folder.EqualsWithParent(page.folder));
  EXPECT_EQ(back.values[0], 1);
  EXPECT_EQ(back.number, -7);
  page.FreeMarshaled(plain);
}

TEST(DataInfo, ViewsWithContentsAndTables) {
  sDataInfo answer;
  answer.info = sObjectInfo(sObjID(sBaseID(8, 1, 0), sBaseID(2, 1, 0)));
  sData view;
  view.m_type = 16;
  view.file.name = WString(u"Preview");
  view.file.kind = 3;
  // SetData also sets file.length, 5 here. The zero at index 3 must not end the content early,
  // since these are bytes and not text.
  view.file.SetData({1, 2, 3, 0, 5});
  sFileInfo extra;
  extra.name = WString(u"extra");
  view.files = {extra};
  view.table.header = {WString(u"Property"), WString(u"Value")};
  view.table.rows = {{WString(u"Size"), WString(u"5")}};
  // The second view keeps its defaults, to check that an unfilled view survives next to a filled
  // one.
  answer.views = {view, sData()};

  mDataInfo* plain = nullptr;
  ASSERT_TRUE(answer.Marshal(&plain));
  ASSERT_EQ(plain->viewsCount, 2);
  const mData& v = plain->views[0];
  EXPECT_EQ(v.m_type, 16);
  EXPECT_EQ(v.file.kind, 3);
  EXPECT_EQ(v.file.length, 5u);
  EXPECT_EQ(v.file.data[4], 5);
  ASSERT_EQ(v.filesCount, 1);
  // extra was given only a name, so -20 is the default kind, and the missing content gives a null
  // data pointer.
  EXPECT_EQ(v.files[0].kind, -20);
  EXPECT_EQ(v.files[0].data, nullptr);
  EXPECT_EQ(Utf8OfBstr(v.table.rows[0][1]), "5");
  EXPECT_EQ(plain->info.own.id, 8u);

  sDataInfo back;
  back.Unmarshal(plain);
  ASSERT_EQ(back.views.size(), 2u);
  EXPECT_EQ(back.views[0].file.data, (std::vector<uint8_t>{1, 2, 3, 0, 5}));
  EXPECT_EQ(back.views[0].file.length, 5u);
  EXPECT_EQ(U8(back.views[0].files[0].name), "extra");
  EXPECT_EQ(U8(back.views[0].table.rows[0][0]), "Size");
  EXPECT_EQ(back.views[1].file.kind, -20);
  EXPECT_EQ(U8(back.ToString()), U8(answer.ToString()));
  answer.FreeMarshaled(plain);

  // The caption comes from file.name. Each view takes one line, without its files or table, and
  // the default view still gets a line with an empty caption.
  EXPECT_EQ(U8(answer.ToString()), "description=" + U8(answer.info.ToString()) +
                                       "\nViewCount=2\nViews:\ncaption=Preview m_type=16\ncaption= m_type=0\n");
}

TEST(FileInfo, DefaultsAndBufferRules) {
  sFileInfo file;
  mFileInfo* plain = nullptr;
  ASSERT_TRUE(file.Marshal(&plain));
  EXPECT_EQ(plain->kind, -20);
  EXPECT_EQ(plain->length, 0u);
  EXPECT_EQ(plain->data, nullptr);
  EXPECT_EQ(plain->flag, 0);
  file.FreeMarshaled(plain);

  uint8_t bytes[] = {9, 8, 7};
  // Members run kind, name, length, data, flag. The null name reads as empty, and the single byte
  // put in by SetData gives way to the three new ones.
  mFileInfo given{4, nullptr, 3, bytes, 1};
  file.SetData({1});
  file.Unmarshal(&given);
  EXPECT_EQ(file.data, (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(file.length, 3u);
  EXPECT_TRUE(file.name.empty());
  EXPECT_EQ(file.flag, 1);

  // A length without bytes gives no content.
  mFileInfo noBytes{4, nullptr, 100, nullptr, 0};
  // file still holds three bytes, so this checks clearing too. The length ends at 0 to match the
  // content and does not take over the claimed 100.
  file.Unmarshal(&noBytes);
  EXPECT_TRUE(file.data.empty());
  EXPECT_EQ(file.length, 0u);
}

}  // namespace
}  // namespace salvor
