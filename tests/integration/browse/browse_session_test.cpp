// A host browses a parsed source through the dispatcher's threads: the root layer, a
// volume's folders, a folder's files answered item by item, counts, a preview the
// scripted engine writes, and a node's table.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "../../unit/connector/scripted_engine_fixture.h"
#include "dispatcher/dispetcher.h"
#include "dispatcher/plugin_state.h"
#include "queries/bak_factory.h"
#include "queries/count_queries.h"
#include "queries/data_queries.h"
#include "queries/item_queries.h"
#include "queries/node_queries.h"
#include "queries/notify_query.h"
#include "source/bak_engine.h"
#include "source/dll_connector.h"
#include "source/parse_state.h"
#include "tree/bak_hierarchy.h"
#include "tree/tree.h"

namespace salvor {
namespace {
using namespace testing_support;

constexpr uint64_t kAllBits = ~0ull;

// What the host kept of one query it was handed.
struct Seen {
  int32_t type = 0;
  uint8_t state = 0;
  std::u16string name;     // node name, item text
  sObjID id;               // node or item identifier, closing record
  int32_t count = 0;       // count answers, notice code
  std::vector<std::u16string> fields;
  std::vector<int32_t> views;
  std::u16string preview;  // the first text view
  std::vector<std::u16string> firstColumn;
};

// Worker threads hand queries in through the static callback, Record copies out what the test
// needs, and the test thread waits on changed_ until enough copies are there. lock_ guards seen_
// on both sides.
class Host {
 public:
  static void SALVOR_CDECL Callback(uint32_t, void* raw) {
    if (Host* host = Instance()) host->Record(static_cast<xBaseQuery*>(raw));
  }
  // The callback gets no cookie, so it finds its host through this one pointer. It has no lock:
  // SetUp sets it before the dispatcher exists, and TearDown clears it after the dispatcher is
  // gone.
  static Host*& Instance() {
    static Host* host = nullptr;
    return host;
  }

  void Record(xBaseQuery* query) {
    Seen seen;
    seen.type = query->type;
    // Read before SetState below changes it, so the test sees the state in which the query was
    // handed over.
    seen.state = query->State();
    // The type number alone picks the cast and nothing checks it, so a number under the wrong case
    // would read another class's members. Types with no case are still recorded, with type and
    // state only.
    switch (query->type) {
      case 24: {
        const sNodeInfo& node = static_cast<qNode*>(query)->record;
        seen.name = node.name.view();
        seen.id = node.info;
        break;
      }
      case 25: {
        const sItemInfo& item = static_cast<xItemQuery*>(query)->record;
        seen.name = item.text.view();
        seen.id = item.info;
        for (const sField& field : item.fields) seen.fields.emplace_back(field.text.view());
        break;
      }
      case 18:
      case 21: seen.count = static_cast<xCountQuery*>(query)->count; break;
      case 22:
      case 23: {
        const sDataInfo& answer = static_cast<xDataQuery*>(query)->answer;
        for (const sData& view : answer.views) {
          seen.views.push_back(view.m_type);
          if (view.m_type == 8 && seen.preview.empty()) {
            // Turns bytes into UTF-16 units and drops the terminator: 24 bytes are 12 units, which
            // leaves the 11 of "hellohelloh". The data must hold at least that last unit.
            seen.preview.assign(reinterpret_cast<const char16_t*>(view.file.data.data()), view.file.data.size() / 2 - 1);
          }
          for (const auto& row : view.table.rows) seen.firstColumn.emplace_back(row[0].view());
        }
        break;
      }
      case 66: seen.count = static_cast<qNotify*>(query)->record.code; break;
      case 67:
      case 68: seen.id = static_cast<xObjIDQuery*>(query)->record; break;
      default: break;
    }
    // Set before the copy is published under the lock, so a query the test has seen is already
    // marked done.
    query->SetState(abi::kDone);
    std::lock_guard hold(lock_);
    seen_.push_back(seen);
    changed_.notify_all();
  }

  // Waits until `enough` holds for what was seen; returns what was seen then.
  std::vector<Seen> WaitUntil(const std::function<bool(const std::vector<Seen>&)>& enough, int seconds = 20) {
    // The condition runs with lock_ held, so it must not call back into this host. A timeout also
    // returns normally, with whatever arrived, so callers still have to check the counts.
    std::unique_lock hold(lock_);
    changed_.wait_for(hold, std::chrono::seconds(seconds), [&] { return enough(seen_); });
    return seen_;
  }
  void Clear() {
    std::lock_guard hold(lock_);
    seen_.clear();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

size_t CountOf(const std::vector<Seen>& seen, int32_t type, uint8_t state = 0) {
  size_t n = 0;
  // A state of 0 matches any state; otherwise type and state must both match.
  for (const Seen& s : seen) n += s.type == type && (state == 0 || s.state == state);
  return n;
}
std::vector<Seen> OfType(const std::vector<Seen>& seen, int32_t type) {
  std::vector<Seen> found;
  for (const Seen& s : seen) {
    // Order of arrival is kept, so index 0 is the first one handed over.
    if (s.type == type) found.push_back(s);
  }
  return found;
}

// The plug-in's engines on one hierarchy and connector, five workers.
class BrowseDispetcher : public xDispetcher {
 public:
  BrowseDispetcher(xDllConnector* connector, xBakHierarchy* hierarchy, WString source)
      : xDispetcher(new xBakFactory(), &Host::Callback, 1), connector_(connector), hierarchy_(hierarchy),
        source_(std::move(source)) {
    // InitDispetcher reads this as the number of engines to build, so it is set before Init can
    // run.
    maxRunning_ = 5;
  }
  // Closed here because the overrides and members of this class are gone once the base destructor
  // runs.
  ~BrowseDispetcher() override { Close(); }
  int32_t InitDispetcher(void*, bool) override {
    // Only tops up what is lacking, so a second call adds nothing. Starting from an empty list it
    // builds five engines for the list and a separate main one, six in all.
    std::lock_guard guard(engineLock_);
    while (static_cast<int32_t>(engines_.size()) < maxRunning_) engines_.push_back(MakeEngine());
    if (mainEngine_.load() == nullptr) mainEngine_.store(MakeEngine());
    return 0;
  }
  void Init() {
    InitDispetcher(nullptr, false);
    initialised_.store(1);
    NumberEngines();
  }

 private:
  // Each engine gets the same hierarchy, so a tree filled by one parse is what all the workers
  // answer from.
  xEngine* MakeEngine() {
    auto* engine = new xBakEngine(connector_, false, 0);
    engine->hierarchy = hierarchy_;
    engine->SetSource(source_);
    return engine;
  }
  xDllConnector* connector_;
  xBakHierarchy* hierarchy_;
  WString source_;
};

// The source is parsed on the test's own thread before the workers start, so the tests browse a
// finished tree.
class BrowseSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(loaded_.handle(), nullptr);
    ASSERT_TRUE(connector_.Load(WString()));
    Host::Instance() = &host_;
    // Docs (id 2) on C: holds ids 3 and 4, while top.txt lies directly on C: and empty.txt on D:.
    // The save line makes a file by repeating "hello".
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
    // A separate engine does the parse and is gone when SetUp ends; its results stay in the shared
    // hierarchy_.
    xBakEngine parser(&connector_, false, 0);
    parser.hierarchy = hierarchy_.get();
    parser.SetSource(source_);
    ASSERT_EQ(parser.RunParse(), 1);
    ASSERT_TRUE(dispatcher_->Start());
  }
  void TearDown() override {
    // Unregistered first, so the plug-in's pointer never outlives the dispatcher. The host goes
    // last, because closing the dispatcher may still deliver queries.
    plugin::SetRegisteredDispetcher(nullptr);
    dispatcher_.reset();
    Host::Instance() = nullptr;
  }

  // Members are destroyed in reverse order, so the loaded engine outlasts the connector, and the
  // connector outlasts the hierarchy and the dispatcher.
  LoadedEngine loaded_{""};
  xDllConnector connector_;
  ScratchFolder folder_;
  WString source_;
  Host host_;
  std::unique_ptr<xBakHierarchy> hierarchy_;
  std::unique_ptr<BrowseDispetcher> dispatcher_;
};

// Each step posts an identifier taken from an earlier answer, waits for the answers, then clears
// the host so the next counts start at zero.
TEST_F(BrowseSession, AHostWalksTheTreeAndInspectsAFile) {
  dispatcher_->Post(16, nullptr);
  auto seen = host_.WaitUntil([](const auto& s) { return CountOf(s, 24) == 2 && CountOf(s, 66) >= 1; });
  const auto volumes = OfType(seen, 24);
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0].name, u"C:");
  EXPECT_EQ(volumes[1].name, u"D:");
  EXPECT_EQ(OfType(seen, 66).back().count, 2);
  host_.Clear();

  const sObjID c = volumes[0].id;
  dispatcher_->Post(17, &c);
  seen = host_.WaitUntil([](const auto& s) { return CountOf(s, 67) == 1; });
  // top.txt also lies directly on C:, but a file is not a node, so Docs is the only answer.
  const auto folders = OfType(seen, 24);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].name, u"Docs");
  EXPECT_TRUE(OfType(seen, 67)[0].id.EqualsWithParent(c));
  host_.Clear();

  const sObjID docs = folders[0].id;
  dispatcher_->Post(20, &docs);
  dispatcher_->Post(21, &docs);
  // Two queries are in flight and different workers may answer them in either order, so the wait
  // covers the items, their closing record and the count.
  seen = host_.WaitUntil([](const auto& s) { return CountOf(s, 68) == 1 && CountOf(s, 25) == 2 && CountOf(s, 21) == 1; });
  const auto items = OfType(seen, 25);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].state, abi::kDelivered) << "answered by the plug-in, then handed over";
  EXPECT_EQ(items[0].fields, (std::vector<std::u16string>{u"", u"hello.txt", u".txt", u"11", u"NORMAL", u"07.03.2015 14:05:09"}));
  EXPECT_EQ(items[1].fields[3], u"5 000 000 000");
  EXPECT_EQ(OfType(seen, 21)[0].count, 2);
  host_.Clear();

  const sObjID hello = items[0].id;
  dispatcher_->Post(23, &hello);
  seen = host_.WaitUntil([](const auto& s) { return CountOf(s, 23) == 1; });
  ASSERT_EQ(CountOf(seen, 23), 1u);
  const Seen data = OfType(seen, 23)[0];
  EXPECT_EQ(data.views, (std::vector<int32_t>{8, 16}));
  // The script gives hello.txt a size of 11, so the repeated pattern is cut after 5 + 5 + 1
  // characters.
  EXPECT_EQ(data.preview, u"hellohelloh") << "the file the scripted engine wrote for the preview";
  host_.Clear();

  sObjID volume = c;
  dispatcher_->Post(22, &volume);
  seen = host_.WaitUntil([](const auto& s) { return CountOf(s, 22) == 1; });
  ASSERT_EQ(CountOf(seen, 22), 1u);
  EXPECT_EQ(OfType(seen, 22)[0].firstColumn, (std::vector<std::u16string>{u"Name:", u"Type:", u"Files:"}));
}

}  // namespace
}  // namespace salvor
