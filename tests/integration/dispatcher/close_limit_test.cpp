// Closing with a request that never ends: the close limit runs out, threads are stopped
// (or, where a thread cannot be killed, abandoned with all they can touch) and closing
// completes.
#include <gtest/gtest.h>

#include "abi/query_types.h"
#include "dispatcher/dispetcher_disposal.h"
#include "test_dispatcher.h"

namespace salvor::testing {
namespace {

TEST(CloseLimit, AQueryThatNeverEndsDoesNotStopClosing) {
  TestHost host;
  auto* dispatcher = new TestDispetcher(&host, 2);
  ASSERT_TRUE(dispatcher->Start());
  dispatcher->Post(query_type::kInit, nullptr);
  ASSERT_TRUE(host.WaitFor(query_type::kInit, 20000));
  // Ignores the cancel; only the test lets it go, after closing.
  auto release = std::make_shared<os::Event>(os::Event::Mode::ManualReset, false);
  auto* stuck = new ScriptedRequest([release](xEngine*) { (void)release->Wait(os::kInfinite); });
  dispatcher->AddQuery(stuck);
  ASSERT_TRUE(Eventually([&] { return stuck->State() == abi::kRunning; }));

  const size_t keptBefore = KeptAliveDispetchers();
  const uint32_t start = os::TickCount();
  dispatcher->Close();
  const uint32_t took = os::TickCount() - start;
  EXPECT_GE(took, 8192u * 2 * 9 / 10) << "the whole limit was waited out";
  EXPECT_LT(took, 30000u);
  const bool abandoned = dispatcher->HasAbandonedThreads();
  EXPECT_EQ(abandoned, !os::Thread::ForceStopEndsThreads());
  DisposeDispetcher(dispatcher);
  EXPECT_EQ(KeptAliveDispetchers(), keptBefore + (abandoned ? 1 : 0));
  // An abandoned thread that wakes up finds its query and engine alive.
  release->Set();
  if (abandoned) {
    EXPECT_TRUE(Eventually([&] { return stuck->thread.load() == nullptr; }));
  }
}

}  // namespace
}  // namespace salvor::testing
