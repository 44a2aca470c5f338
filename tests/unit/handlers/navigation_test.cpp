// The navigation handlers: root layer, sub-folders, items and the two counts.
#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "handlers/lookup_key.h"
#include "queries/count_queries.h"
#include "queries/item_queries.h"
#include "queries/node_queries.h"
#include "queries/notify_query.h"
#include "queries/object_queries.h"
#include "queries/root_layer_query.h"

namespace salvor::browsetest {
namespace {

using NavigationTest = BrowseTest;

// The cast is unchecked, so the caller must know that the query has type 24. The reference points
// into the query and is valid as long as the query is.
const sNodeInfo& NodeOf(xBaseQuery* query) { return static_cast<qNode*>(query)->record; }

TEST_F(NavigationTest, RootLayerPostsEveryVolumeThenTheTopLevelNoticeAndGenerates) {
  xGetRootLayer query;
  // Starting from another state makes sure that the kGenerate checked below was set by Execute.
  query.SetState(abi::kRunning);
  query.Execute(&engine_);
  EXPECT_EQ(query.State(), abi::kGenerate);
  EXPECT_EQ(query.generateType, 43);

  // Take also empties the dispatcher, so a later Take in the same test sees just what was posted
  // since.
  PostedQueries posted = dispatcher_->Take();
  // The order matters: the notice follows the volumes, so whoever receives it already has the
  // whole top level.
  EXPECT_EQ(posted.Types(), (std::vector<int32_t>{24, 24, 66}));
  const auto nodes = posted.OfType(24);
  const char16_t* names[] = {u"C:", u"D"};
  for (size_t i = 0; i < nodes.size(); ++i) {
    const sNodeInfo& node = NodeOf(nodes[i]);
    const xTree& volume = Node({names[i]});
    SCOPED_TRACE(volume.name().ToUtf8());
    EXPECT_EQ(node.info.id, static_cast<uint64_t>(volume.id()));
    EXPECT_EQ(node.info.root_id, kAllBits);
    EXPECT_EQ(node.info.sub_id, 0u);
    EXPECT_EQ(node.info.type, 0u);
    EXPECT_TRUE(node.info.parent.Equals(RootParent()));
    EXPECT_EQ(node.info.parent.type, 0u);
    EXPECT_EQ(node.info.type_view, 0u);
    EXPECT_EQ(node.info.data_state, 0u);
    EXPECT_EQ(node.info.alias, u"folders");
    EXPECT_EQ(node.name, volume.name());
    EXPECT_EQ(node.type, 0u);
    // This is -10 as an unsigned 32-bit number.
    EXPECT_EQ(node.icon_id, 0xFFFFFFF6u);
    // D holds only files: it still lists content and shows counts.
    EXPECT_EQ(node.list_mode, 1u);
    EXPECT_EQ(node.count_type, 2u);
  }
  const auto& notice = static_cast<qNotify*>(posted.OfType(66)[0])->record;
  EXPECT_TRUE(notice.description.empty());
  EXPECT_EQ(notice.code, 2);
  EXPECT_EQ(notice.type, 3);
}

// Execute is not called here. The constructor alone raises pending, and Release lowers it and
// raises answered, so the handshake completes even for a query that never ran.
TEST_F(NavigationTest, RootLayerReleaseMarksTheHandshake) {
  auto* query = new xGetRootLayer();
  EXPECT_TRUE(RootLayerHandshake::pending.load());
  EXPECT_FALSE(RootLayerHandshake::answered.load());
  query->Release();
  EXPECT_FALSE(RootLayerHandshake::pending.load());
  EXPECT_TRUE(RootLayerHandshake::answered.load());
}

// A cancelled parse postpones this query, while the folder and item requests are answered empty in
// that state.
TEST_F(NavigationTest, RootLayerWaitsUntilAParseHasFinishedUncancelled) {
  for (Parse state : {Parse::Running, Parse::NeverRan, Parse::Cancelled}) {
    SetParseState(state);
    xGetRootLayer query;
    query.Execute(&engine_);
    EXPECT_EQ(query.State(), abi::kPostponed) << static_cast<int>(state);
    EXPECT_TRUE(dispatcher_->Take().all.empty());
  }
}

// The cancellation leaves Execute as an exception. Other failures stay inside the handler, as the
// test with a plain engine shows.
TEST_F(NavigationTest, RootLayerOnAStoppedEngineRaisesTheCancellation) {
  engine_.cancel.store(1);
  xGetRootLayer query;
  EXPECT_THROW(query.Execute(&engine_), UserCancelException);
}

// The containers come first and query 67 closes the list. It repeats the requested id together
// with its parent, which lets the receiver match the end of the list to its request.
TEST_F(NavigationTest, SubFoldersPostTheContainersBelowTheRequestThenCloses) {
  const sObjID docs = IdOf({u"C:", u"docs"});
  xSubFoldersQuery query(&docs);
  query.Execute(&engine_);
  EXPECT_EQ(query.State(), abi::kAnswered);

  PostedQueries posted = dispatcher_->Take();
  EXPECT_EQ(posted.Types(), (std::vector<int32_t>{24, 24, 67}));
  // Folders in the tree's child order: the most recently added first.
  const sNodeInfo& sub = NodeOf(posted.all[0]);
  const sNodeInfo& empty = NodeOf(posted.all[1]);
  EXPECT_EQ(sub.name, u"sub");
  EXPECT_EQ(empty.name, u"empty");
  EXPECT_EQ(sub.info.id, static_cast<uint64_t>(Node({u"C:", u"docs", u"sub"}).id()));
  // Containers are numbered by kind: 2 for a folder, 0 for a volume. Files have 1.
  EXPECT_EQ(sub.info.type, 2u);
  EXPECT_EQ(sub.type, 2u);
  EXPECT_TRUE(sub.info.parent.Equals(docs.own()));
  EXPECT_EQ(sub.info.parent.type, docs.type);
  EXPECT_EQ(sub.list_mode, 1u);
  EXPECT_EQ(sub.count_type, 2u);
  // An empty folder has nothing to list and nothing to count.
  EXPECT_EQ(empty.list_mode, 0u);
  EXPECT_EQ(empty.count_type, 0u);
  const sObjID& closing = static_cast<qNodesReaded*>(posted.all[2])->record;
  EXPECT_TRUE(closing.EqualsWithParent(docs));
  // The closing query is posted in the answered state because it has nothing left to do, unlike
  // the item requests of the next handler, which are posted waiting.
  EXPECT_EQ(posted.all[2]->State(), abi::kAnswered);
}

TEST_F(NavigationTest, VolumesAreFoundBelowTheRootParent) {
  const sObjID c = IdOf({u"C:"});
  xSubFoldersQuery query(&c);
  query.Execute(&engine_);
  PostedQueries posted = dispatcher_->Take();
  ASSERT_EQ(posted.Types(), (std::vector<int32_t>{24, 67}));
  EXPECT_EQ(NodeOf(posted.all[0]).name, u"docs");
  // Volumes have no parent node of their own in the request, so the lookup uses the fixed key -100
  // for them.
  EXPECT_EQ(LookupParentKey(c), -100);
}

// The closing query is posted even when nothing is found; without it a receiver would wait for the
// end of a list that never comes.
TEST_F(NavigationTest, AnUnknownFolderGetsOnlyItsClosingQuery) {
  const sObjID unknown = Unknown();
  {
    xSubFoldersQuery query(&unknown);
    query.Execute(&engine_);
    EXPECT_EQ(dispatcher_->Take().Types(), (std::vector<int32_t>{67}));
  }
  {
    xGetItemsQuery query(&unknown);
    query.Execute(&engine_);
    EXPECT_EQ(dispatcher_->Take().Types(), (std::vector<int32_t>{68}));
  }
  xGetItemsCountQuery files(&unknown);
  files.Execute(&engine_);
  EXPECT_EQ(files.count, 0);
  xFoldersCountQuery folders(&unknown);
  folders.Execute(&engine_);
  // An unknown folder counts as 1 folder but 0 files, so a folder count of 1 does not prove that
  // the node exists. After a cancelled parse the count is 0 instead.
  EXPECT_EQ(folders.count, 1);
}

// The handler does not read the files' columns itself. It posts a request of type 25 for each
// file, to be executed later, and tags each with the id of the folder in color.
TEST_F(NavigationTest, ItemsPostOneTaggedItemRequestPerFileThenClose) {
  const sObjID docs = IdOf({u"C:", u"docs"});
  xGetItemsQuery query(&docs);
  query.Execute(&engine_);
  EXPECT_EQ(query.State(), abi::kAnswered);

  PostedQueries posted = dispatcher_->Take();
  const auto items = posted.OfType(25);
  ASSERT_EQ(items.size(), 4u);
  ASSERT_EQ(posted.OfType(68).size(), 1u);
  // Four items and one closing query make five, so nothing else was posted. The place of the
  // closing query in the list is not checked here.
  EXPECT_EQ(posted.all.size(), 5u);
  // Listed in the order in which the requests are posted, since the loop pairs them by index.
  const char16_t* files[] = {u"report.final.txt", u"limit.bin", u"below.bin", u"note.txt"};
  for (size_t i = 0; i < items.size(); ++i) {
    auto* item = static_cast<xItemQuery*>(items[i]);
    const xTree& file = Node({u"C:", u"docs", files[i]});
    EXPECT_EQ(item->requested.id, static_cast<uint64_t>(file.id()));
    EXPECT_EQ(item->requested.root_id, kAllBits);
    EXPECT_EQ(item->requested.type, 1u);
    EXPECT_TRUE(item->requested.parent.Equals(docs.own()));
    EXPECT_EQ(item->priority, 3);
    EXPECT_EQ(item->color, docs.id);
    EXPECT_EQ(item->State(), abi::kWaiting);
  }
  EXPECT_TRUE(static_cast<qItemsReaded*>(posted.OfType(68)[0])->record.EqualsWithParent(docs));
}

// Counts cover direct children alone: C: has 1 folder, although docs below it holds 2 more, and 1
// file, although docs holds 4.
TEST_F(NavigationTest, CountsOfFoldersFilesAndTheTopLevel) {
  struct Case {
    std::initializer_list<const char16_t*> path;
    int32_t folders, files;
  };
  const Case cases[] = {
      {{u"C:"}, 1, 1},
      {{u"C:", u"docs"}, 2, 4},
      {{u"C:", u"docs", u"empty"}, 0, 0},
      {{u"D"}, 0, 2},
  };
  for (const Case& c : cases) {
    const sObjID id = IdOf(c.path);
    SCOPED_TRACE(Node(c.path).name().ToUtf8());
    xFoldersCountQuery folders(&id);
    folders.Execute(&engine_);
    EXPECT_EQ(folders.State(), abi::kAnswered);
    EXPECT_EQ(folders.count, c.folders);
    xGetItemsCountQuery files(&id);
    files.Execute(&engine_);
    EXPECT_EQ(files.State(), abi::kAnswered);
    EXPECT_EQ(files.count, c.files);
  }
  // With the marker in place of a node the query counts volumes, here C: and D.
  const sObjID top(kTopLayerMarker);
  xFoldersCountQuery volumes(&top);
  volumes.Execute(&engine_);
  EXPECT_EQ(volumes.count, 2);
}

// What each request does in each parse state: Answered at once with nothing after a
// cancelled parse, Postponed while one runs, except a folder's count, which answers.
TEST_F(NavigationTest, ParseStatesDecideBetweenAnsweringAndWaiting) {
  const sObjID docs = IdOf({u"C:", u"docs"});
  const sObjID note = IdOf({u"C:", u"docs", u"note.txt"});
  const sObjID top(kTopLayerMarker);
  struct Case {
    const char* what;
    // Makes a new query for each parse state, so no state or result carries over from the
    // cancelled run to the running one. The lambdas refer to the ids above by reference, which
    // therefore have to outlive the loop.
    std::function<xBaseQuery*()> make;
    uint8_t whenCancelled, whenRunning;
  };
  const Case cases[] = {
      {"sub-folders", [&] { return new xSubFoldersQuery(&docs); }, abi::kAnswered, abi::kPostponed},
      {"items", [&] { return new xGetItemsQuery(&docs); }, abi::kAnswered, abi::kPostponed},
      {"item count", [&] { return new xGetItemsCountQuery(&docs); }, abi::kAnswered, abi::kPostponed},
      {"folder count", [&] { return new xFoldersCountQuery(&docs); }, abi::kAnswered, abi::kAnswered},
      {"top-level count", [&] { return new xFoldersCountQuery(&top); }, abi::kAnswered, abi::kPostponed},
      {"item", [&] { return new xItemQuery(25, &note); }, abi::kAnswered, abi::kPostponed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetParseState(Parse::Cancelled);
    xBaseQuery* cancelled = c.make();
    cancelled->Execute(&engine_);
    EXPECT_EQ(cancelled->State(), c.whenCancelled);
    // The table mixes query classes, and the casts pick the check that fits: a count of 0 for
    // counting queries, no fields for an item. For the others the empty dispatcher is the
    // evidence.
    if (auto* counted = dynamic_cast<xCountQuery*>(cancelled)) {
      EXPECT_EQ(counted->count, 0);
    }
    if (auto* item = dynamic_cast<xItemQuery*>(cancelled)) {
      EXPECT_TRUE(item->record.fields.empty());
    }
    EXPECT_TRUE(dispatcher_->Take().all.empty());
    cancelled->Release();

    SetParseState(Parse::Running);
    xBaseQuery* running = c.make();
    running->Execute(&engine_);
    EXPECT_EQ(running->State(), c.whenRunning);
    // The folder count is answered during a parse, so the check for an empty dispatcher is limited
    // to postponed requests.
    if (c.whenRunning == abi::kPostponed) {
      EXPECT_TRUE(dispatcher_->Take().all.empty());
    }
    running->Release();
  }
  // Once the parse has finished the top-level count is answered.
  SetParseState(Parse::Finished);
  xFoldersCountQuery volumes(&top);
  volumes.Execute(&engine_);
  EXPECT_EQ(volumes.State(), abi::kAnswered);
  EXPECT_EQ(volumes.count, 2);
}

// IdOf still finds the folder after the engine has lost its tree, so the request carries a valid
// id and it is the handler that has nothing to search.
TEST_F(NavigationTest, AnEngineWithoutATreeAnswersLikeAnUnknownNode) {
  engine_.tree = nullptr;
  const sObjID docs = IdOf({u"C:", u"docs"});
  xSubFoldersQuery query(&docs);
  query.Execute(&engine_);
  EXPECT_EQ(dispatcher_->Take().Types(), (std::vector<int32_t>{67}));
}

// The failure is turned into a final state, so the caller is not left waiting: answered for
// sub-folders and kGenerate for the root layer. Nothing is posted, not even closing query 67,
// which an unknown folder would still get.
TEST_F(NavigationTest, AnEngineThatCannotBrowseFinishesTheHandlerAsFailed) {
  xEngine plain;
  const sObjID docs = IdOf({u"C:", u"docs"});
  xSubFoldersQuery folders(&docs);
  folders.Execute(&plain);
  EXPECT_EQ(folders.State(), abi::kAnswered);
  xGetRootLayer root;
  root.Execute(&plain);
  EXPECT_EQ(root.State(), abi::kGenerate);
  EXPECT_TRUE(dispatcher_->Take().all.empty());
}

}  // namespace
}  // namespace salvor::browsetest
