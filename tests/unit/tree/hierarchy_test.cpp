// The hierarchy and its two queries: the order of the tree's steps, the parse run on
// the executing engine, and an element posted by a host that outlives the host's buffers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "abi/query_types.h"
#include "base/failures.h"
#include "queries/engine.h"
#include "tree/add_hierarchy.h"
#include "tree/bak_hierarchy.h"
#include "tree/hierarchy_engine.h"
#include "tree/parse_hierarchy.h"
#include "tree/tree.h"

namespace salvor {
namespace {

// A root that records which of its operations the hierarchy called, in order.
class RecordingRoot : public xTree {
 public:
  explicit RecordingRoot(std::vector<std::string>* calls) : calls_(calls) {}
  void RemapIds(UGElement* e) override { calls_->push_back("RemapIds " + std::to_string(e->id)); }
  void ExpandPath(UGElement* e) override { calls_->push_back("ExpandPath " + std::to_string(e->id)); }
  void AddElement(UGElement* e) override { calls_->push_back("AddElement " + std::to_string(e->id)); }

 private:
  std::vector<std::string>* calls_;
};

UGElement Element(uint32_t type, uint64_t id, uint64_t parent, const char16_t* name) {
  UGElement e;
  InitUGElement(e);
  e.type = type;
  e.id = id;
  e.parentId = parent;
  e.name = name;
  return e;
}

TEST(BakHierarchy, RemapsExpandsAllButVolumesAndAddsEachElement) {
  std::vector<std::string> calls;
  xBakHierarchy hierarchy(std::make_unique<RecordingRoot>(&calls));
  UGElement volume = Element(UGVolume, 1, 0, u"C:");
  UGElement folder = Element(UGFolder, 2, 0, u"Docs");
  UGElement file = Element(UGFile, 3, 2, u"a.txt");
  UGElement other = Element(8, 4, 0, u"odd");
  for (UGElement* e : {&volume, &folder, &file, &other}) EXPECT_EQ(hierarchy.AddElement(e), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"RemapIds 1", "AddElement 1", "RemapIds 2", "ExpandPath 2", "AddElement 2",
                                             "RemapIds 3", "ExpandPath 3", "AddElement 3", "RemapIds 4", "ExpandPath 4",
                                             "AddElement 4"}));
}

TEST(BakHierarchy, BuildsTheKqTreeAndCannotExistWithoutOne) {
  xBakHierarchy hierarchy(CreateTreeRoot(1));
  UGElement volume = Element(UGVolume, 1, 0, u"C:");
  UGElement folder = Element(UGFolder, 2, 0, u"Docs");
  UGElement file = Element(UGFile, 3, 2, u"a.txt");
  for (UGElement* e : {&volume, &folder, &file}) hierarchy.AddElement(e);
  ASSERT_EQ(hierarchy.root()->children().size(), 1u);
  const xTree* c = hierarchy.root()->children()[0];
  ASSERT_EQ(c->children().size(), 1u);
  EXPECT_EQ(c->children()[0]->name(), u"Docs");
  ASSERT_EQ(c->children()[0]->children().size(), 1u);
  EXPECT_EQ(c->children()[0]->children()[0]->name(), u"a.txt");

  EXPECT_THROW(xBakHierarchy(nullptr), CommonException);
}

// An engine that holds a hierarchy, as the engines of the source layer do.
struct HierarchyEngine : xEngine {
  xBakHierarchy* hierarchy = nullptr;
  int parses = 0;
};

class HierarchyQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    HierarchyEngineOperations ops;
    ops.runParse = [](xEngine* e) { ++static_cast<HierarchyEngine*>(e)->parses; };
    ops.hierarchyOf = [](xEngine* e) { return static_cast<HierarchyEngine*>(e)->hierarchy; };
    SetHierarchyEngineOperations(ops);
  }
  void TearDown() override { SetHierarchyEngineOperations(HierarchyEngineOperations{}); }
};

TEST_F(HierarchyQueries, TheParseQueryRunsTheParseOnItsEngineAndEndsAnswered) {
  HierarchyEngine engine;
  engine.freeFlag.store(0);
  auto* query = new xParseHierarchy();
  EXPECT_EQ(query->type, query_type::kParseHierarchy);
  EXPECT_EQ(query->priority, 2);
  EXPECT_EQ(query->State(), abi::kWaiting);
  EXPECT_TRUE(query->name.empty());
  query->Execute(&engine);
  EXPECT_EQ(engine.parses, 1);
  EXPECT_EQ(query->State(), abi::kAnswered);
  EXPECT_EQ(engine.freeFlag.load(), 1);
  query->Destroy(true);

  // Without an installed parse run the query still ends.
  SetHierarchyEngineOperations(HierarchyEngineOperations{});
  xParseHierarchy alone;
  alone.Execute(&engine);
  EXPECT_EQ(alone.State(), abi::kAnswered);
  EXPECT_EQ(engine.parses, 1);
}

TEST_F(HierarchyQueries, TheAddQueryKeepsItsOwnElementAndAddsItToTheEnginesHierarchy) {
  xBakHierarchy hierarchy(CreateTreeRoot(1));
  HierarchyEngine engine;
  engine.hierarchy = &hierarchy;
  UGElement volume = Element(UGVolume, 1, 0, u"D:");
  hierarchy.AddElement(&volume);

  std::unique_ptr<xAddHierarchy> query;
  {
    // The host's buffers are gone before the query runs.
    auto name = std::make_unique<std::u16string>(u"report.doc");
    auto data = std::make_unique<uint8_t[]>(3);
    data[0] = 1, data[1] = 2, data[2] = 3;
    UGElement posted = Element(UGFile, 9, 0, name->c_str());
    posted.size = 77;
    posted.engineData = data.get();
    posted.engineDataLength = 3;
    query = std::make_unique<xAddHierarchy>(&posted);
    name->assign(u"XXXXXXXXXX");
  }
  EXPECT_EQ(query->type, query_type::kAddHierarchy);
  EXPECT_EQ(query->State(), abi::kWaiting);
  EXPECT_EQ(query->element.id, 9u);
  EXPECT_EQ(query->element.size, 77u);
  query->Execute(&engine);
  EXPECT_EQ(query->State(), abi::kAnswered);

  const xTree* d = hierarchy.root()->children()[0];
  ASSERT_EQ(d->children().size(), 1u);
  const xTree* file = d->children()[0];
  EXPECT_EQ(file->name(), u"report.doc");
  EXPECT_EQ(file->size(), 77u);
  ASSERT_EQ(file->engineDataLength(), 3u);
  EXPECT_EQ(file->engineData()[2], 3);

  // No record and an engine without a hierarchy: nothing added, still answered.
  xAddHierarchy empty(nullptr);
  EXPECT_EQ(empty.element.name, nullptr);
  HierarchyEngine bare;
  empty.Execute(&bare);
  EXPECT_EQ(empty.State(), abi::kAnswered);
}

}  // namespace
}  // namespace salvor
