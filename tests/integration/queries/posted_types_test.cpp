// Posting each kind of query to the built plug-in and reading what comes back the way a
// host does: base fields by offset, records through their tables. The type numbers are
// written out, not taken from abi/query_types.h, so that a wrong number there fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <string>

#include "../../beside_the_test.h"
#include "kit/plugin_host.h"
#include "kit/query_records.h"
#include "platform/module.h"
#include "records/s_corrupt.h"
#include "records/s_item_page.h"
#include "records/s_node_info.h"
#include "records/s_nodes_info.h"
#include "records/s_progress.h"
#include "records/s_progress_ex.h"

namespace salvor {
namespace {

using testing_support::BesideTheTest;

// Each test gets a new fixture and so a new host: what one test received cannot satisfy another's
// wait. Only the plug-in is loaded, without the scripted engine.
class PostedTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.LoadPlugin(BesideTheTest(u"" SALVOR_PLUGIN_FILE))) << WString(host.lastError()).ToUtf8();
    kit::InstallRecordDecoders(host);
    ASSERT_EQ(host.Register(), 0);
  }

  // The first query handed over with this type field and class name.
  template <typename T>
  T Next(int32_t type, const char16_t* name) {
    // Type alone is not enough: qNotify, qNdrWithWorm and qNodataToRecover all carry type 66.
    const auto matches = [&](const kit::QuerySnapshot& q) { return q.type == type && q.name == name; };
    const bool arrived = host.WaitUntil(
        [&](const std::vector<kit::QuerySnapshot>& all) { return std::any_of(all.begin(), all.end(), matches); },
        5000);
    // EXPECT rather than ASSERT, since ASSERT works only in functions returning void. After a
    // timeout the test goes on with a default-constructed T.
    EXPECT_TRUE(arrived) << "type " << type;
    // The search starts from the front and consumes nothing, so calls may come in any order, but a
    // second call with the same type and name returns the first record again.
    for (const kit::QuerySnapshot& q : host.Received()) {
      if (!matches(q)) continue;
      // The pointer form gives null instead of throwing when the record holds another type, so T
      // has to be exactly what the decoder stores.
      const T* value = std::any_cast<T>(&q.record);
      EXPECT_NE(value, nullptr) << "type " << type;
      return value ? *value : T();
    }
    return T();
  }

  kit::PluginHost host;
};

TEST_F(PostedTypes, ControlQueriesAndUnknownTypes) {
  // Posting an unknown type still returns 0. Type 6 is answered by a notice, while 300 must never
  // reach the host; that is checked at the end of the test, after the later queries have been
  // answered.
  ASSERT_EQ(host.Post(300, nullptr), 0);
  ASSERT_EQ(host.Post(6, nullptr), 0);
  const auto notice = Next<kit::Notify>(66, u"qNotify");
  EXPECT_EQ(notice.description, u"Query with type 6 not found");
  EXPECT_EQ(notice.code, 3);
  EXPECT_EQ(notice.type, 2);

  // With no record posted, both stop flags come back set.
  ASSERT_EQ(host.Post(3, nullptr), 0);
  const auto cancel = Next<kit::Cancel>(3, u"qCancel");
  EXPECT_EQ(cancel.stopRecover, 1);
  EXPECT_EQ(cancel.stopParse, 1);

  // Two 32-bit words are posted and one 64-bit value is read: the first word is the low half, so
  // {0x30, 0} reads as 0x30.
  const uint32_t filter[2] = {0x30, 0};
  ASSERT_EQ(host.Post(5, filter), 0);
  EXPECT_EQ(Next<uint64_t>(5, u"qFilter"), 0x30u);

  ASSERT_EQ(host.Post(32, nullptr), 0);
  const auto icons = Next<kit::IconsAnswer>(32, u"qIcons");
  ASSERT_EQ(icons.icons.size(), 38u);
  EXPECT_EQ(icons.icons[4], 104u);

  const WString path(u"C:\\images\\backup.dmp");
  ASSERT_EQ(host.Post(33, &path), 0);
  const auto root = Next<kit::TreeRootAnswer>(33, u"qTreeRoot");
  // The path comes back whole, while the node is named by its last component only.
  EXPECT_EQ(root.path, u"C:\\images\\backup.dmp");
  EXPECT_EQ(root.node.name, u"backup.dmp");
  EXPECT_EQ(root.node.info.id.own.id, 1u);
  EXPECT_EQ(root.node.info.id.own.root_id, ~uint64_t{0});
  EXPECT_EQ(root.node.info.alias, u"Node");
  EXPECT_EQ(host.CountOfType(300), 0u);
}

TEST_F(PostedTypes, MessagesReachTheHostWithTheirRecords) {
  sNodeInfo node;
  node.name = WString(u"Volume 1");
  node.icon_id = 0x17;
  ASSERT_EQ(host.Post(24, &node), 0);
  EXPECT_EQ(Next<kit::NodeInfo>(24, u"qNode").name, u"Volume 1");

  sNodesInfo nodes;
  // The same node twice: the list keeps duplicates, so two come back.
  nodes.nodes = {node, node};
  ASSERT_EQ(host.Post(47, &nodes), 0);
  EXPECT_EQ(Next<std::vector<kit::NodeInfo>>(47, u"qNodes").size(), 2u);

  const sProgress progress(WString(u"Reading"), 42);
  ASSERT_EQ(host.Post(64, &progress), 0);
  EXPECT_EQ(Next<kit::Progress>(64, u"qProgress").percent, 42);

  sProgressEx detailed;
  detailed.rows = {sReportRow(WString(u"Files found"), 7)};
  ASSERT_EQ(host.Post(80, &detailed), 0);
  const auto ex = Next<kit::ProgressEx>(80, u"qProgressEx");
  ASSERT_EQ(ex.rows.size(), 1u);
  EXPECT_EQ(ex.rows[0].value, 7);

  sCorrupt damage;
  damage.msg = WString(u"bad cluster");
  ASSERT_EQ(host.Post(65, &damage), 0);
  EXPECT_EQ(Next<kit::Corrupt>(65, u"qCorruption").msg, u"bad cluster");

  sItemPage page;
  page.number = 3;
  ASSERT_EQ(host.Post(71, &page), 0);
  EXPECT_EQ(Next<kit::ItemPage>(71, u"qItemsPageReaded").number, 3);
}

TEST_F(PostedTypes, NothingToRecoverChains) {
  const WString message(u"No files to recover");
  ASSERT_EQ(host.Post(75, &message), 0);
  // The notice posts its follow-up (76) with the same message before it is handed over.
  const auto withForm = Next<kit::Notify>(66, u"qNdrWithWorm");
  // Both notices have type 66 and the same message; the class name and the code tell them apart, 6
  // here and 1 for qNodataToRecover.
  EXPECT_EQ(withForm.code, 6);
  EXPECT_EQ(withForm.message, u"No files to recover");
  const auto notice = Next<kit::Notify>(66, u"qNodataToRecover");
  EXPECT_EQ(notice.code, 1);
  EXPECT_EQ(notice.type, 3);
  EXPECT_TRUE(notice.description.empty());
  EXPECT_EQ(notice.message, u"No files to recover");

  ASSERT_EQ(host.Post(77, &message), 0);
  const auto form = Next<kit::UserForm>(37, u"qNdrForm");
  ASSERT_EQ(form.controls.size(), 2u);
  EXPECT_EQ(form.controls[0].text, u"No files to recover");
  EXPECT_EQ(form.controls[1].text, u"&Ok");

  // One post gives two queries: type 73, with the message as its progress action, and type 74.
  ASSERT_EQ(host.Post(78, &message), 0);
  EXPECT_EQ(Next<kit::Progress>(73, u"qSilentNoDataToRecover").action, u"No files to recover");
  // Only the arrival matters here, so this waits directly instead of calling Next, which also
  // expects a record of a given type.
  EXPECT_TRUE(host.WaitUntil(
      [](const std::vector<kit::QuerySnapshot>& all) {
        return std::any_of(all.begin(), all.end(), [](const auto& q) { return q.type == 74 && q.name == u"qSilentNdr"; });
      },
      5000));
}

}  // namespace
}  // namespace salvor
