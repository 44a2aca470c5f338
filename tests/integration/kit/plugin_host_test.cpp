/*
 * Drives PluginHost from both sides: the first tests load modules and compare the exports found
 * with the build's list, the others play the plug-in by handing FakeQuery objects straight to the
 * host's callback. Each hand-over goes to the host its cookie names, which records a snapshot and
 * then sets the query done or leaves it delivered. The tests read the result from the query's own
 * flag and from the recorded snapshots.
 */
#include "kit/plugin_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "../../beside_the_test.h"
#include "abi/query_types.h"
#include "base/wstring.h"
#include "platform/module.h"

namespace salvor::kit {
namespace {

using testing_support::BesideTheTest;

// A query object as the plug-in lays it out: the base fields, then two record words.
struct FakeQuery {
  // Must stay the first member: the host gets its address, and decoders reach record by adding
  // kSubclassDataOffset to it.
  abi::QueryView view{};
  uint32_t record[2] = {0, 0};
  // Owns the characters view.name points to, so it has to live as long as the view.
  WString name;

  FakeQuery(int32_t type, std::u16string_view className) : name(className) {
    view.type = type;
    view.name = name.raw();
    view.extraText = WString().raw();
    // Starts as delivered, so a later kDone can only come from the host.
    view.flag = abi::kDelivered;
    view.priority = 2;
  }
  uint8_t state() const { return __atomic_load_n(&view.flag, __ATOMIC_ACQUIRE); }
};
static_assert(offsetof(FakeQuery, record) == abi::kSubclassDataOffset);

// Names to look up by constant; a build need not export them all.
const char* const kProtocolExports[] = {
    abi::kExportDllInitialize,   abi::kExportSetLogPath,        abi::kExportSetBreakFlag,
    abi::kExportUseExternStatusStrings, abi::kExportSetOutputFormat, abi::kExportSetExternalDataSource,
    abi::kExportRegisterServer,  abi::kExportPostQuery,         abi::kExportUnRegisterServer,
    abi::kExportCheckCommandLineParams, abi::kExportFileRecover, abi::kExportGetDrives,
};
// The included fragment supplies the initializers, so the expected list follows the build.
const std::vector<std::string> kListedExports = {
#include "listed_exports.inc"
};

TEST(PluginHost, LoadsThePluginAndFindsExactlyTheListedExports) {
  PluginHost host;
  ASSERT_TRUE(host.LoadPlugin(BesideTheTest(u"" SALVOR_PLUGIN_FILE))) << WString(host.lastError()).ToUtf8();
  for (const std::string& name : kListedExports) EXPECT_TRUE(host.HasExport(name.c_str())) << name;
  for (const char* name : kProtocolExports) {
    // Checked in both directions: an export that is present but not listed fails too.
    const bool listed = std::find(kListedExports.begin(), kListedExports.end(), name) != kListedExports.end();
    EXPECT_EQ(host.HasExport(name), listed) << name;
  }
  EXPECT_FALSE(host.HasExport("NoSuchExport"));

  // An export the plug-in lacks is not called; one it has answers as the protocol says.
  const auto expected = [&](const char* name, int32_t result) {
    // An empty optional stands for "not called", which lets the same checks fit builds with
    // different export lists.
    return host.HasExport(name) ? std::optional<int32_t>(result) : std::nullopt;
  };
  EXPECT_EQ(host.DllInitialize(u"C:\\work"), expected(abi::kExportDllInitialize, 1));
  // Only whether the call was made is compared, not what it answered.
  EXPECT_EQ(host.Post(256, nullptr).has_value(), host.HasExport(abi::kExportPostQuery));
  EXPECT_EQ(host.SetOutputFormat(u"*.dmp"), host.HasExport(abi::kExportSetOutputFormat));
  EXPECT_EQ(host.Register(), expected(abi::kExportRegisterServer, 0));
  EXPECT_EQ(host.Unregister(), expected(abi::kExportUnRegisterServer, 0));
}

TEST(PluginHost, AModuleThatCannotBeLoadedIsReported) {
  PluginHost host;
  EXPECT_FALSE(host.LoadEngine(BesideTheTest(u"no_such_engine.dll")));
  EXPECT_FALSE(host.lastError().empty());
  EXPECT_FALSE(host.LoadPlugin(BesideTheTest(u"no_such_plugin.dll")));
  EXPECT_FALSE(host.HasExport(abi::kExportRegisterServer));  // nothing loaded: nothing found
}

TEST(PluginHost, RecordsEveryQueryAndSetsItDone) {
  PluginHost host;
  // Decoders are chosen by type number. The pair stored here must be read back with any_cast to
  // exactly the same type.
  host.SetDecoder(24, [](const void* query) {
    const auto* words = reinterpret_cast<const uint32_t*>(static_cast<const char*>(query) + abi::kSubclassDataOffset);
    return std::any(std::pair<uint32_t, uint32_t>(words[0], words[1]));
  });
  FakeQuery q(24, u"qNode");
  q.record[0] = 7;
  q.record[1] = 9;
  q.view.deliveries = 1;
  q.view.id = 0x1F;
  host.callback()(host.cookie(), &q.view);

  EXPECT_EQ(q.state(), abi::kDone);
  // A wait of 0 ms finds only what is already recorded, which is enough because the callback has
  // returned.
  const auto s = host.WaitForType(query_type::kNode, 0);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->sequence, 1u);
  EXPECT_EQ(s->state, abi::kDelivered);  // as it was handed over
  EXPECT_EQ(s->name, u"qNode");
  EXPECT_EQ(s->deliveries, 1);
  EXPECT_EQ(s->id, 0x1Fu);
  EXPECT_FALSE(s->held);
  EXPECT_EQ((std::any_cast<std::pair<uint32_t, uint32_t>>(s->record)), (std::pair<uint32_t, uint32_t>(7, 9)));

  // Taking a query ends its use for WaitForType only; the count and the full record below still
  // include it.
  EXPECT_FALSE(host.WaitForType(query_type::kNode, 0).has_value());  // each query is taken once
  EXPECT_EQ(host.CountOfType(query_type::kNode), 1u);
  EXPECT_EQ(host.Received().size(), 1u);
}

TEST(PluginHost, AHeldQueryStaysDeliveredUntilItIsSetDone) {
  PluginHost host;
  // Has to come before the hand-over, since the callback decides at once whether to finish the
  // query.
  host.Hold(37);
  FakeQuery form(37, u"qForm");
  host.callback()(host.cookie(), &form.view);
  EXPECT_EQ(form.state(), abi::kDelivered);
  const auto s = host.WaitForType(query_type::kUserForm, 0);
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(s->held);
  EXPECT_EQ(s->object, &form.view);

  // Acts on the plug-in's object, not on the snapshot, so form must still be alive.
  EXPECT_TRUE(host.SetDone(*s));
  EXPECT_EQ(form.state(), abi::kDone);
  EXPECT_FALSE(host.SetDone(*s));  // finished once only

  host.StopHolding(37);
  FakeQuery next(37, u"qForm");
  host.callback()(host.cookie(), &next.view);
  EXPECT_EQ(next.state(), abi::kDone);
}

TEST(PluginHost, AResponderAnswersInTheCallbackAndChoosesWhatFollows) {
  PluginHost host;
  host.SetResponder(25, [](void* query, const QuerySnapshot& s) {
    auto* words = reinterpret_cast<uint32_t*>(static_cast<char*>(query) + abi::kSubclassDataOffset);
    // Writes into the query itself, so the answer is there when the callback returns: 5 gives 105.
    words[1] = 100 + words[0];
    // The first query below is set done; the second, with 2 deliveries, is held.
    return s.deliveries > 1 ? PluginHost::Disposition::Hold : PluginHost::Disposition::SetDone;
  });
  FakeQuery first(25, u"qItem");
  first.record[0] = 5;
  host.callback()(host.cookie(), &first.view);
  EXPECT_EQ(first.record[1], 105u);
  EXPECT_EQ(first.state(), abi::kDone);

  FakeQuery again(25, u"qItem");
  again.view.deliveries = 2;
  host.callback()(host.cookie(), &again.view);
  EXPECT_EQ(again.state(), abi::kDelivered);
  EXPECT_TRUE(host.WaitUntil([](const std::vector<QuerySnapshot>& all) { return all.size() == 2 && all[1].held; }, 0));
}

TEST(PluginHost, WaitingEndsWhenTheTypeArrivesOrTheTimeIsUp) {
  PluginHost host;
  FakeQuery notice(72, u"qNotice");
  std::thread plugin([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host.callback()(host.cookie(), &notice.view);
  });
  const auto s = host.WaitForType(query_type::kParseCompleate, 20000);
  // Joined before the assertion: ASSERT_TRUE returns on failure, and destroying a joinable thread
  // ends the process.
  plugin.join();
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->name, u"qNotice");
  EXPECT_FALSE(host.WaitForType(query_type::kProgressEx, 30).has_value());
}

TEST(PluginHost, EachHostGetsOnlyTheQueriesOfItsCookie) {
  PluginHost a;
  PluginHost b;
  EXPECT_NE(a.cookie(), b.cookie());
  FakeQuery forB(16, u"qRootLayer");
  // The cookie decides who receives the query, not the host whose callback was used.
  a.callback()(b.cookie(), &forB.view);
  EXPECT_EQ(a.CountOfType(query_type::kRootLayer), 0u);
  EXPECT_EQ(b.CountOfType(query_type::kRootLayer), 1u);

  FakeQuery stray(16, u"qRootLayer");
  a.callback()(a.cookie() ^ b.cookie() ^ 0x7777, &stray.view);  // no host has that cookie
  // With no receiver, the query's flag is left as it was.
  EXPECT_EQ(stray.state(), abi::kDelivered);
}

TEST(PluginHost, HandOversFromManyThreadsAreAllRecordedOnce) {
  PluginHost host;
  constexpr int kThreads = 8, kEach = 500;
  std::vector<std::unique_ptr<FakeQuery>> queries;
  // All queries exist before the threads start, so the vector never grows while they read it.
  for (int i = 0; i < kThreads * kEach; ++i) queries.push_back(std::make_unique<FakeQuery>(i % 3 == 0 ? 80 : 24, u"q"));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own slice: thread 2 hands over queries 1000 to 1499.
      for (int i = 0; i < kEach; ++i) host.callback()(host.cookie(), &queries[t * kEach + i]->view);
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& q : queries) ASSERT_EQ(q->state(), abi::kDone);
  std::set<uint64_t> sequences;
  for (const QuerySnapshot& s : host.Received()) sequences.insert(s.sequence);
  EXPECT_EQ(sequences.size(), size_t{kThreads * kEach});
  // Numbering starts at 1, so 4000 different numbers with 4000 as the largest leave no gap.
  EXPECT_EQ(*sequences.rbegin(), uint64_t{kThreads * kEach});
  // Type 80 went to indices 0, 3, up to 3999, which is 1334 queries; adding 2 before dividing
  // rounds up.
  EXPECT_EQ(host.CountOfType(query_type::kProgressEx), size_t{(kThreads * kEach + 2) / 3});
}

}  // namespace
}  // namespace salvor::kit
