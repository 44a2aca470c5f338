// A host browses a parsed source through the dispatcher's threads: the root layer, a
// volume's folders, a folder's files answered item by item, counts, a preview the
// scripted engine writes, and a node's table.
#include <gtest/gtest.h>

#include "../../unit/source/scripted_engine_fixture.h"
#include "abi/query_types.h"
#include "browse_session.h"
#include "dispatcher/plugin_state.h"
#include "source/parse_state.h"
#include "tree/tree.h"

namespace salvor {
namespace {
using namespace testing_support;
using namespace browsesession;

class BrowseSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(loaded_.handle(), nullptr);
    ASSERT_TRUE(connector_.Load(WString()));
    Host::Instance() = &host_;
    source_ = WString(folder_
                          .Write("source.scn",
                                 "result 1\n"
                                 "element type=1 id=1 name=\"C:\"\n"
                                 "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
                                 "element type=4 id=3 parent=2 volume=1 size=11 name=\"hello.txt\" "
                                 "created=\"07.03.2015 14:05:09\"\n"
                                 "element type=4 id=4 parent=2 volume=1 size=5000000000 name=\"huge.bin\"\n"
                                 "element type=4 id=5 parent=0 volume=1 size=3 name=\"top.txt\"\n"
                                 "element type=1 id=10 name=\"D:\"\n"
                                 "element type=4 id=11 parent=0 volume=10 name=\"empty.txt\"\n"
                                 "save name=\"hello.txt\" pattern=text:hello\n")
                          .u16string());
    hierarchy_ = std::make_unique<xBakHierarchy>(CreateTreeRoot(connector_.kind));
    dispatcher_ = std::make_unique<BrowseDispetcher>(&connector_, hierarchy_.get(), source_);
    plugin::SetRegisteredDispetcher(dispatcher_.get());
    dispatcher_->Init();  // builds the engines, which leaves the parse state idle
    xBakEngine parser(&connector_, false, 0);
    parser.hierarchy = hierarchy_.get();
    parser.SetSource(source_);
    ASSERT_EQ(parser.RunParse(), 1);
    ASSERT_TRUE(dispatcher_->Start());
  }
  void TearDown() override {
    plugin::SetRegisteredDispetcher(nullptr);
    dispatcher_.reset();
    Host::Instance() = nullptr;
  }

  LoadedEngine loaded_{""};
  xDllConnector connector_;
  ScratchFolder folder_;
  WString source_;
  Host host_;
  std::unique_ptr<xBakHierarchy> hierarchy_;
  std::unique_ptr<BrowseDispetcher> dispatcher_;
};

TEST_F(BrowseSession, AHostWalksTheTreeAndInspectsAFile) {
  dispatcher_->Post(query_type::kRootLayer, nullptr);
  auto seen = host_.WaitUntil([](const auto& s) { return CountOf(s, 24) == 2 && CountOf(s, 66) >= 1; });
  const auto volumes = OfType(seen, 24);
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0].name, u"C:");
  EXPECT_EQ(volumes[1].name, u"D:");
  EXPECT_EQ(OfType(seen, 66).back().count, 2);
  host_.Clear();

  const sObjID c = volumes[0].id;
  dispatcher_->Post(query_type::kSubLayer, &c);
  seen = host_.WaitUntil([](const auto& s) { return CountOf(s, 67) == 1; });
  const auto folders = OfType(seen, 24);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].name, u"Docs");
  EXPECT_TRUE(OfType(seen, 67)[0].id.EqualsWithParent(c));
  host_.Clear();

  const sObjID docs = folders[0].id;
  dispatcher_->Post(query_type::kItems, &docs);
  dispatcher_->Post(query_type::kItemsCnt, &docs);
  seen = host_.WaitUntil([](const auto& s) { return CountOf(s, 68) == 1 && CountOf(s, 25) == 2 && CountOf(s, 21) == 1; });
  const auto items = OfType(seen, 25);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].state, abi::kDelivered) << "answered by the plug-in, then handed over";
  EXPECT_EQ(items[0].fields, (std::vector<std::u16string>{u"", u"hello.txt", u".txt", u"11", u"NORMAL", u"07.03.2015 14:05:09"}));
  EXPECT_EQ(items[1].fields[3], u"5 000 000 000");
  EXPECT_EQ(OfType(seen, 21)[0].count, 2);
  host_.Clear();

  const sObjID hello = items[0].id;
  dispatcher_->Post(query_type::kDataItem, &hello);
  seen = host_.WaitUntil([](const auto& s) { return CountOf(s, 23) == 1; });
  ASSERT_EQ(CountOf(seen, 23), 1u);
  const Seen data = OfType(seen, 23)[0];
  EXPECT_EQ(data.views, (std::vector<int32_t>{8, 16}));
  EXPECT_EQ(data.preview, u"hellohelloh") << "the file the scripted engine wrote for the preview";
  host_.Clear();

  sObjID volume = c;
  dispatcher_->Post(query_type::kDataNode, &volume);
  seen = host_.WaitUntil([](const auto& s) { return CountOf(s, 22) == 1; });
  ASSERT_EQ(CountOf(seen, 22), 1u);
  EXPECT_EQ(OfType(seen, 22)[0].firstColumn, (std::vector<std::u16string>{u"Name:", u"Type:", u"Files:"}));
}

}  // namespace
}  // namespace salvor
