// The catalogue against the numbers hosts post: written out here, not taken from
// abi/query_types.h, so that a wrong number in that table fails.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "contract/ug_element.h"
#include "handlers/bak_factory.h"
#include "queries/count_queries.h"
#include "queries/data_queries.h"
#include "queries/icons_query.h"
#include "queries/init_queries.h"
#include "queries/item_queries.h"
#include "queries/minor_queries.h"
#include "queries/notice_queries.h"
#include "queries/object_queries.h"
#include "queries/plugin_controls.h"
#include "records/s_params_list.h"
#include "tree/add_hierarchy.h"
#include "queries/progress_queries.h"
#include "queries/recover_queries.h"
#include "queries/root_layer_query.h"
#include "queries/tree_root_query.h"
#include "queries/user_form_queries.h"
#include "queries/engine.h"

// A namespace of its own: the tests of this folder are compiled together.
namespace salvor::catalogue_cases {
namespace {

struct Released {
  void operator()(xBaseQuery* query) const { query->Release(); }
};
using QueryPtr = std::unique_ptr<xBaseQuery, Released>;

QueryPtr Make(uint32_t type, const void* record = nullptr) { return QueryPtr(xBakFactory().Create(type, record)); }

template <typename T>
T& As(const QueryPtr& query) {
  auto* typed = dynamic_cast<T*>(query.get());
  EXPECT_NE(typed, nullptr);
  return *typed;
}

std::string U8(const WString& text) { return text.ToUtf8(); }

TEST(Catalogue, EveryTypeStartsAsTheTableSays) {
  RootLayerHandshake::pending.store(false);
  const sObjID folder(sBaseID(0x44, 1, 0), sBaseID(0x22, 1, 0));
  const WString text(u"message");
  struct Case {
    uint32_t type;
    const void* record;
    const char16_t* name;
    int32_t typeField;
    uint8_t state;
    uint8_t priority;
    uint64_t color;
    uint8_t urgent;
  };
  const Case cases[] = {
      {1, nullptr, u"qInit", 1, 254, 2, 0, 0},
      {2, nullptr, u"qReinit", 2, 255, 2, 0, 0},
      {16, nullptr, u"qRootLayer", 16, 2, 2, 0, 0},
      {17, &folder, u"qSubLayer", 17, 2, 3, 0, 0},
      {18, &folder, u"qSubCnt", 18, 2, 2, 0, 0},
      {19, nullptr, u"qRecover", 19, 2, 2, 0, 0},
      {20, &folder, u"qItems", 20, 2, 3, 0x44, 0},
      {21, &folder, u"qItemsCnt", 21, 2, 2, 0, 0},
      {22, &folder, u"qDataNode", 22, 2, 2, 0, 0},
      {23, &folder, u"qDataItem", 23, 2, 3, 0, 0},
      {24, nullptr, u"qNode", 24, 4, 2, 0, 0},
      {25, &folder, u"qItem", 25, 2, 3, 0x22, 0},
      {26, &folder, u"qItem", 26, 2, 3, 0, 0},
      {27, &folder, u"qDataItem", 27, 2, 2, 0, 0},
      {32, nullptr, u"qIcons", 32, 254, 2, 0, 0},
      {33, &text, u"qTreeRoot", 33, 254, 2, 0, 0},
      {37, nullptr, u"qUserForm", 37, 4, 2, 0, 0},
      {38, &folder, u"qItemsFirstPage", 38, 2, 2, 0, 0},
      {39, &folder, u"qItemsNextPage", 39, 2, 2, 0, 0},
      {40, &folder, u"qItemsPrevPage", 40, 2, 2, 0, 0},
      {41, &folder, u"qHierarchy", 41, 2, 3, 0, 0},
      {42, nullptr, u"qUserFormDeffered", 42, 4, 2, 0, 1},
      {44, nullptr, u"qBackgroundIndexing", 44, 2, 0, 0, 0},
      {45, &folder, u"qItemsLastPage", 45, 2, 2, 0, 0},
      {47, nullptr, u"qNodes", 47, 4, 2, 0, 0},
      {48, nullptr, u"", 48, 2, 2, 0, 0},
      {64, nullptr, u"qProgress", 64, 4, 2, 0, 0},
      {65, nullptr, u"qCorruption", 65, 4, 2, 0, 0},
      {67, &folder, u"qNodesReaded", 67, 4, 2, 0, 0},
      {68, &folder, u"qItemsReaded", 68, 4, 2, 0, 0},
      {70, nullptr, u"qBubleClick", 70, 2, 2, 0, 0},
      {71, nullptr, u"qItemsPageReaded", 71, 4, 2, 0, 0},
      {72, nullptr, u"qParseCompleate", 66, 4, 3, 0, 0},
      {73, nullptr, u"qShortStatus", 73, 4, 2, 0, 1},
      {74, nullptr, u"qSilentNdr", 74, 4, 3, 0, 0},
      {75, &text, u"qNodataToRecover", 66, 6, 3, 0, 0},
      {76, &text, u"qNdrWithWorm", 66, 4, 3, 0, 0},
      {77, &text, u"qNdrForm", 37, 4, 2, 0, 0},
      {78, &text, u"qSilentNoDataToRecover", 73, 6, 2, 0, 1},
      {79, nullptr, u"", 79, 255, 2, 0, 0},
      {80, nullptr, u"qProgressEx", 80, 4, 2, 0, 0},
      {128, nullptr, u"", 128, 2, 2, 0, 0},
      {129, nullptr, u"", 129, 2, 2, 0, 0},
      {130, nullptr, u"", 130, 255, 2, 0, 0},
      {131, nullptr, u"", 131, 255, 2, 0, 0},
      {132, nullptr, u"", 132, 255, 2, 0, 0},
      {139, nullptr, u"qFormAnswer", 139, 255, 2, 0, 0},
      {144, nullptr, u"", 144, 255, 2, 0, 0},
      {147, nullptr, u"", 147, 255, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    QueryPtr query = Make(c.type, c.record);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->name, c.name);
    EXPECT_EQ(query->type, c.typeField);
    EXPECT_EQ(query->State(), c.state);
    EXPECT_EQ(query->priority, c.priority);
    EXPECT_EQ(query->color, c.color);
    EXPECT_EQ(query->urgent, c.urgent);
  }
  RootLayerHandshake::pending.store(false);
}

TEST(Catalogue, PlugInClassesForTheTypesItAnswers) {
  const sObjID id;
  EXPECT_NE(dynamic_cast<xInit*>(Make(1).get()), nullptr);
  EXPECT_NE(dynamic_cast<xGetRootLayer*>(Make(16).get()), nullptr);
  EXPECT_NE(dynamic_cast<xSubFoldersQuery*>(Make(17, &id).get()), nullptr);
  EXPECT_NE(dynamic_cast<xFoldersCountQuery*>(Make(18, &id).get()), nullptr);
  EXPECT_NE(dynamic_cast<xGetItemsQuery*>(Make(20, &id).get()), nullptr);
  EXPECT_NE(dynamic_cast<xGetItemsCountQuery*>(Make(21, &id).get()), nullptr);
  EXPECT_NE(dynamic_cast<xItemQuery*>(Make(26, &id).get()), nullptr);
  EXPECT_NE(dynamic_cast<xOpenDisc*>(Make(139).get()), nullptr);
  // StandardFactory alone makes the generic classes and knows no plug-in-only type.
  QueryPtr generic(StandardFactory().Create(17, &id));
  EXPECT_EQ(dynamic_cast<xSubFoldersQuery*>(generic.get()), nullptr);
  QueryPtr parse(StandardFactory().Create(128, nullptr));
  EXPECT_EQ(parse->type, 66);
  RootLayerHandshake::pending.store(false);
}

TEST(Catalogue, UnknownTypesGiveTheNotFoundNotice) {
  struct Case {
    uint32_t type;
    const char* text;
  } cases[] = {{0, "Query with type 0 not found"},    {6, "Query with type 6 not found"},
               {46, "Query with type 2e not found"},  {133, "Query with type 85 not found"},
               {255, "Query with type ff not found"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    QueryPtr query = Make(c.type);
    auto& notice = As<qNotify>(query);
    EXPECT_EQ(query->type, 66);
    EXPECT_EQ(U8(notice.record.description), c.text);
    EXPECT_EQ(notice.record.code, 3);
    EXPECT_EQ(notice.record.type, 2);
  }
  std::vector<xBaseQuery*> list{nullptr};
  EXPECT_EQ(xBakFactory().CreateList(300, nullptr, list), 0);
  EXPECT_TRUE(list.empty());
}

TEST(Catalogue, RecordsAreCopiedAsTheTableSays) {
  const sObjID item(sBaseID(9, 0xFFFFFFFFFFFFFFFF, 0, 3), sBaseID(4, 1, 2, 1));
  QueryPtr sub = Make(17, &item);
  EXPECT_TRUE(As<xObjIDQuery>(sub).record.EqualsWithParent(item));
  EXPECT_EQ(As<xObjIDQuery>(sub).record.parent.type, 1u);
  QueryPtr one = Make(25, &item);
  EXPECT_TRUE(As<xItemQuery>(one).requested.EqualsWithParent(item));

  const uint8_t flagByte[] = {7, 9};
  EXPECT_EQ(As<qBackgroundIndexing>(Make(44, flagByte)).value, 7);
  EXPECT_EQ(As<qBackgroundIndexing>(Make(44)).value, 0);

  UGElement element;
  std::memset(&element, 0x5A, sizeof element);
  element.name = nullptr;  // pointers a host posts are followed; these stay empty
  element.engineData = nullptr;
  QueryPtr add = Make(129, &element);
  EXPECT_EQ(std::memcmp(&As<xAddHierarchy>(add).element, &element, sizeof element), 0);

  sInit init;
  init.fname = WString(u"C:\\disk.dmp");
  init.data = {1, 2};
  QueryPtr initQuery = Make(1, &init);
  const auto* copied = static_cast<const sInit*>(initQuery->GetControlRecord());
  EXPECT_EQ(U8(copied->fname), "C:\\disk.dmp");
  EXPECT_EQ(copied->data, init.data);
  EXPECT_NE(copied, &init);
}

TEST(Catalogue, IconListAndTreeRoot) {
  QueryPtr query = Make(32);
  auto& icons = As<qIcons>(query);
  query->Execute(nullptr);
  ASSERT_EQ(icons.count, 38);
  const std::vector<uint32_t> got(icons.icons, icons.icons + icons.count);
  const std::vector<uint32_t> expected = {101, 102, 103, 105, 104, 106, 107, 108, 109, 110, 111, 112, 113,
                                          114, 116, 117, 119, 120, 121, 122, 123, 124, 127, 128, 129, 130,
                                          138, 139, 132, 131, 133, 134, 135, 136, 137, 140, 141, 142};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(U8(query->DescribeDone()), "test done!\nReturn:\nicons count=38");

  struct Case {
    const char16_t* path;
    const char* name;
  } cases[] = {{u"C:\\images\\backup\\disk.dmp", "disk.dmp"}, {u"disk.dmp", "disk.dmp"}, {u"D:\\", ""}};
  SetChosenDriveWasCdRom(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WString path(c.path);
    QueryPtr generic(StandardFactory().Create(33, &path));
    generic->Execute(nullptr);
    EXPECT_EQ(As<qTreeRoot>(generic).node.icon_id, 14u);
    EXPECT_EQ(As<qTreeRoot>(generic).node.info.type_view, 0u);
    QueryPtr root = Make(33, &path);
    EXPECT_EQ(CurrentSourcePath(), path);
    root->Execute(nullptr);
    const sNodeInfo& node = As<xRootInfo>(root).node;
    EXPECT_EQ(U8(node.name), c.name);
    EXPECT_EQ(node.icon_id, 23u);  // no CD-ROM drive was chosen
    EXPECT_EQ(node.info.type_view, 16u);
    EXPECT_EQ(node.list_mode, 0u);
    EXPECT_TRUE(node.info.EqualsWithParent(sObjID(kTopLayerMarker)));
    EXPECT_EQ(node.info.data_state, 0u);
    EXPECT_EQ(U8(node.info.alias), "Node");
    EXPECT_EQ(U8(As<qTreeRoot>(root).path), U8(path));
  }
}

TEST(Catalogue, RootLayerAndParseCompleteHandshake) {
  xEngine engine;
  RootLayerHandshake::pending.store(false);
  RootLayerHandshake::answered.store(true);
  QueryPtr early = Make(72);
  EXPECT_EQ(early->State(), abi::kAnswered);  // no root layer outstanding

  QueryPtr root = Make(16);
  EXPECT_TRUE(RootLayerHandshake::pending.load());
  EXPECT_FALSE(RootLayerHandshake::answered.load());
  auto& generate = As<xBaseGenerateQuery>(root);
  EXPECT_EQ(generate.generateType, 43);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(generate.generateRecord), 4096u);

  QueryPtr notice = Make(72);
  auto& parse = As<qParseCompleate>(notice);
  EXPECT_EQ(notice->State(), abi::kGenerate);
  EXPECT_EQ(parse.generateType, 43);
  EXPECT_EQ(parse.generateRecord, nullptr);  // retry delay 0 ms
  EXPECT_EQ(parse.record.code, 1);
  EXPECT_EQ(parse.record.type, 3);

  // The host puts it back to Waiting before the root layer is answered: retried later.
  notice->SetState(abi::kRunning);
  notice->Execute(&engine);
  EXPECT_EQ(notice->State(), abi::kPostponed);
  EXPECT_EQ(engine.freeFlag.load(), 1);

  root.reset();  // xGetRootLayer's Release marks the root layer answered
  EXPECT_FALSE(RootLayerHandshake::pending.load());
  EXPECT_TRUE(RootLayerHandshake::answered.load());
  notice->Execute(&engine);
  EXPECT_EQ(notice->State(), abi::kAnswered);
  EXPECT_FALSE(RootLayerHandshake::answered.load());

  // The generic class only clears the pending flag.
  QueryPtr generic(StandardFactory().Create(16, nullptr));
  generic.reset();
  EXPECT_FALSE(RootLayerHandshake::pending.load());
  EXPECT_FALSE(RootLayerHandshake::answered.load());
}

TEST(Catalogue, NoticeChains) {
  const WString message(u"Nothing to recover");
  xBakFactory factory;
  QueryPtr first = Make(75, &message);
  auto& nodata = As<qNodataToRecover>(first);
  EXPECT_EQ(nodata.generateType, 76);
  EXPECT_EQ(nodata.generateRecord, &nodata.message);
  EXPECT_EQ(nodata.record.code, 1);
  EXPECT_TRUE(nodata.record.description.empty());
  // What the dispatcher posts first: the same message in a second notice.
  QueryPtr second(factory.Create(static_cast<uint32_t>(nodata.generateType), nodata.generateRecord));
  auto& withForm = As<qNdrWithForm>(second);
  EXPECT_EQ(U8(withForm.message), "Nothing to recover");
  EXPECT_EQ(withForm.record.code, 6);
  EXPECT_EQ(withForm.record.type, 3);

  QueryPtr silent = Make(78, &message);
  auto& status = As<qSilentNoDataToRecover>(silent);
  EXPECT_EQ(U8(status.record.action), "Nothing to recover");
  EXPECT_EQ(status.generateType, 74);
  EXPECT_EQ(status.generateRecord, nullptr);
  QueryPtr follow(factory.Create(74, nullptr));
  EXPECT_EQ(follow->State(), abi::kAnswered);

  QueryPtr form = Make(77, &message);
  const sUserForm& record = As<qUserForm>(form).record;
  EXPECT_EQ(record.idDialog, 0u);
  EXPECT_EQ(record.numParam, 0u);
  ASSERT_EQ(record.controls.size(), 2u);
  EXPECT_EQ(record.controls[0].type, 2);
  EXPECT_EQ(U8(record.controls[0].text), "Nothing to recover");
  EXPECT_EQ(record.controls[1].type, 1);
  EXPECT_EQ(U8(record.controls[1].text), "&Ok");
  EXPECT_EQ(record.controls[1].cmdGUI, 3);
  EXPECT_EQ(record.controls[1].defaultButton, 1);
}

TEST(Catalogue, RequestsWithoutHandlersComeBackUnanswered) {
  const sObjID id;
  const sParamsList params;
  // The browse, hierarchy and recovery requests have handlers of their own.
  for (uint32_t type : {27u, 38u, 39u, 40u, 41u, 44u, 45u, 48u, 70u}) {
    SCOPED_TRACE(type);
    xEngine engine;
    engine.freeFlag.store(0);
    const void* record = type == 48 ? static_cast<const void*>(&params) : static_cast<const void*>(&id);
    QueryPtr query = Make(type, record);
    query->SetState(abi::kRunning);
    query->engine.store(&engine);
    query->Execute(&engine);
    EXPECT_EQ(query->State(), abi::kAnswered);
    EXPECT_EQ(query->engine.load(), nullptr);
    EXPECT_EQ(engine.freeFlag.load(), 1);
  }
  RootLayerHandshake::pending.store(false);
}

TEST(Catalogue, TraceTexts) {
  const sObjID id(sBaseID(1, 2, 3), sBaseID(4, 5, 6));
  const std::string params = "\nParams:" + U8(id.ToString());
  EXPECT_EQ(U8(Make(17, &id)->Describe()), "test" + params);
  EXPECT_EQ(U8(Make(38, &id)->Describe()), "test");
  QueryPtr count = Make(21, &id);
  As<xCountQuery>(count).count = 12;
  EXPECT_EQ(U8(count->DescribeDone()), "test" + params + " done!\nReturn:\ncount=12");
  EXPECT_EQ(U8(Make(22, &id)->Describe()), "test\nObject:" + U8(id.ToString()));
  EXPECT_EQ(U8(Make(23, &id)->Describe()), "test\nReturn\nObject:\n" + U8(id.ToString()));
  QueryPtr data = Make(22, &id);
  EXPECT_EQ(U8(data->DescribeDone()), "test\nObject:" + U8(id.ToString()) + " done!\nReturn\nObject:\n" +
                                          U8(id.ToString()) + "\n" + U8(sDataInfo().ToString()));
  const uint32_t words[2] = {0x10, 0x2};
  EXPECT_EQ(U8(Make(5, words)->Describe()), "test set filter = 200000010");
  EXPECT_EQ(U8(Make(47)->Describe()), "test\nParams:");
  const sProgress progress(WString(u"Scan"), 5);
  EXPECT_EQ(U8(Make(64, &progress)->Describe()), "test\nParametrs:\naction=Scan percent=5 type=0 k=0");
  EXPECT_EQ(U8(Make(76, &progress.action)->Describe()),
            "test\nParams:description=, code=6, type=3");
  EXPECT_EQ(U8(Make(79)->Describe()), "test");
  EXPECT_EQ(U8(Make(70)->DescribeDone()), "test done!");
  const WString path(u"C:\\a\\b.dmp");
  QueryPtr root = Make(33, &path);
  root->Execute(nullptr);
  EXPECT_EQ(U8(root->DescribeDone()), "test done!\nReturn:\n" + U8(As<qTreeRoot>(root).node.ToString()));
}

}  // namespace
}  // namespace salvor::catalogue_cases
