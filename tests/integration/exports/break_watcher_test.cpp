/*
 * Runs a watcher against a byte the test itself sets, and counts the callbacks: one for a set
 * byte, none after Finish or without a byte. Flags the callback captures are declared before the
 * watcher, so they outlive its thread.
 */
#include "exports/break_watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace salvor {
namespace {

using namespace std::chrono_literals;

TEST(BreakWatcher, ASetByteCancelsOnceWithinAFewPolls) {
  uint8_t hostByte = 0;
  std::atomic<int> cancels{0};
  BreakWatcher watcher(&hostByte, [&] { cancels.fetch_add(1); });
  ASSERT_TRUE(watcher.Started());
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(cancels.load(), 0);
  // Atomic because the watcher may read the byte from its thread at this moment; relaxed is
  // enough, as no other data is handed over with it.
  __atomic_store_n(&hostByte, 1, __ATOMIC_RELAXED);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (cancels.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(cancels.load(), 1);
  EXPECT_TRUE(watcher.Finish(1000));  // it ended after cancelling
  // The byte is still 1 here, so a second cancel during Finish would make this 2.
  EXPECT_EQ(cancels.load(), 1);
}

TEST(BreakWatcher, FinishingStopsItWithoutACancel) {
  uint8_t hostByte = 0;
  std::atomic<int> cancels{0};
  {
    BreakWatcher watcher(&hostByte, [&] { cancels.fetch_add(1); });
    std::this_thread::sleep_for(120ms);
    EXPECT_TRUE(watcher.Finish(200));
    __atomic_store_n(&hostByte, 1, __ATOMIC_RELAXED);  // too late: the run is over
    // The watcher is still in scope, so a thread that outlived Finish would see the 1 and be
    // counted.
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(cancels.load(), 0);
}

TEST(BreakWatcher, WithoutAByteNothingIsWatched) {
  bool cancelled = false;
  BreakWatcher watcher(nullptr, [&] { cancelled = true; });
  EXPECT_FALSE(watcher.Started());
  EXPECT_TRUE(watcher.Finish(0));
  EXPECT_FALSE(cancelled);
}

TEST(BreakWatcher, LeavingTheScopeWaitsForTheThread) {
  uint8_t hostByte = 1;
  std::atomic<bool> inside{false}, done{false};
  {
    BreakWatcher watcher(&hostByte, [&] {
      inside = true;
      std::this_thread::sleep_for(300ms);  // a slow cancel
      done = true;
    });
    while (!inside) std::this_thread::sleep_for(5ms);
  }
  // Finish is never called: only a destructor that sits out the 300ms callback leaves this true.
  EXPECT_TRUE(done.load());
}

}  // namespace
}  // namespace salvor
