/*
 * Builds a sample tree of two volumes and registers a dispatcher that stores posted queries
 * without running them, so that a browse handler can be run alone and its posts examined. Take
 * empties the dispatcher and passes ownership to a PostedQueries, whose destructor releases them.
 * The tree is fed and renumbered before the engine gets it, and identifiers are then worked out
 * from its nodes.
 */
#include "browse_fixture.h"

#include <mutex>

#include "../tree/tree_test_support.h"
#include "dispatcher/plugin_state.h"
#include "handlers/lookup_key.h"
#include "handlers/bak_factory.h"
#include "source/parse_state.h"
#include "source/preview_file.h"

namespace salvor::browsetest {

PostedQueries::~PostedQueries() {
  // Moving a PostedQueries leaves the source vector empty, so a query is not released twice when
  // Take's result is moved.
  for (xBaseQuery* query : all) query->Release();
}

std::vector<xBaseQuery*> PostedQueries::OfType(int32_t type) const {
  std::vector<xBaseQuery*> found;
  for (xBaseQuery* query : all) {
    if (query->type == type) found.push_back(query);
  }
  return found;
}

std::vector<int32_t> PostedQueries::Types() const {
  std::vector<int32_t> types;
  for (xBaseQuery* query : all) types.push_back(query->type);
  return types;
}

CapturingDispetcher::CapturingDispetcher() : xDispetcher(new xBakFactory(), nullptr, 0) {}

CapturingDispetcher::~CapturingDispetcher() {
  // Taken before Close, so that Close finds nothing queued. The queries are released when left
  // goes out of scope, after Close has returned.
  PostedQueries left = Take();
  Close();
}

PostedQueries CapturingDispetcher::Take() {
  PostedQueries taken;
  {
    std::lock_guard guard(queueLock_);
    struct Collect final : IQueueWorker {
      std::vector<xBaseQuery*>* out = nullptr;
      void Apply(xBaseQuery** position) override { out->push_back(*position); }
    } collect;
    collect.out = &taken.all;
    queue_.ForEach(collect);
    queue_.Clear();
    // The counts follow the queue's contents, so they must return to zero together with Clear.
    for (int& count : priorityCounts_) count = 0;
  }
  // The queue lock was given up at the end of the block above, so the two locks are not held
  // together here.
  std::lock_guard guard(deliveryLock_);
  taken.all.insert(taken.all.end(), fastList_.begin(), fastList_.end());
  fastList_.clear();
  return taken;
}

void SetParseState(Parse state) {
  // Starting from cleared flags lets a test switch from one state to another. Running is a parse
  // begun and not ended; the other two end it, with true for Cancelled.
  ClearParseFlags();
  if (state == Parse::NeverRan) return;
  TryBeginParse();
  if (state != Parse::Running) EndParse(state == Parse::Cancelled);
}

void BrowseTest::SetUp() {
  using namespace treetest;
  // Static, because the tree is given its address and tree_ lives on after SetUp returns.
  static StarRefusingProbe probe;
  tree_ = CreateTreeRoot(1);
  tree_->SetFolderNameProbe(&probe);
  // The second number of a Dir or File is its parent's id, and 0 puts it directly below the last
  // Vol before it.
  std::vector<Elem> elements = {
      Vol(1, u"C:"),
      Dir(10, 0, u"docs"),
      Dir(11, 10, u"empty"),
      Dir(12, 10, u"sub"),
      File(13, 12, u"deep.txt"),
      File(14, 10, u"report.final.txt"),
      File(15, 10, u"limit.bin"),
      File(16, 10, u"below.bin"),
      File(17, 10, u"note.txt"),
      File(18, 0, u"root.txt"),
      Vol(2, u"D"),
      File(20, 0, u"a.txt"),
      File(21, 0, u"b"),
  };
  // The indexes count from C: at 0, so 5 is report.final.txt; an element inserted above it would
  // shift them. Its size does not fit in 32 bits. Elements 6 and 7 lie one byte apart, at 10 *
  // 1024 * 1024 and just below it.
  elements[5].size = 5000000000ull;
  elements[5].created = u"07.03.2015 14:05:09";
  elements[5].modified = u"08.03.2015 10:00:00";
  elements[5].attributes = u"ARCHIVE";
  elements[6].size = 10485760;
  elements[7].size = 10485759;
  elements[8].size = 12;
  FeedAll(*tree_, elements);
  tree_->Renumber();
  engine_.tree = tree_.get();
  SetParseState(Parse::Finished);
  dispatcher_ = new CapturingDispetcher();
  plugin::SetRegisteredDispetcher(dispatcher_);
}

void BrowseTest::TearDown() {
  // Unregistered before it is deleted, so the plug-in state does not keep a dangling pointer.
  plugin::SetRegisteredDispetcher(nullptr);
  delete dispatcher_;
  ClearParseFlags();
  preview::RemoveDirectory();  // as the plug-in's closing does
}

const xTree& BrowseTest::Node(std::initializer_list<const char16_t*> path) const {
  const xTree* node = tree_.get();
  for (const char16_t* name : path) {
    const xTree* next = nullptr;
    for (const xTree* child : node->children()) {
      if (child->name() == name) next = child;
    }
    if (next == nullptr) throw std::runtime_error("no such node in the sample tree");
    node = next;
  }
  return *node;
}

sObjID BrowseTest::IdOf(std::initializer_list<const char16_t*> path) const {
  const xTree& node = Node(path);
  // The ids are read from the node and not copied from SetUp, since Renumber runs in between.
  const sBaseID own(static_cast<uint64_t>(node.id()), kAllBits, 0, static_cast<uint32_t>(node.kind()));
  if (node.kind() == kTreeVolume) return sObjID(own, RootParent());
  const xTree& parent = *node.parent();
  return sObjID(own, sBaseID(static_cast<uint64_t>(parent.id()), kAllBits, 0, static_cast<uint32_t>(parent.kind())));
}

sObjID BrowseTest::Unknown() { return sObjID(sBaseID(987654321, kAllBits, 0, 2), sBaseID(123456789, kAllBits, 0, 2)); }

}  // namespace salvor::browsetest
