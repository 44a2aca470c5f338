/*
 * Tests the life of a Thread: created suspended, started by Resume, then waited for, stopped by
 * force or let go. A forced stop has two legitimate outcomes, ended or abandoned, depending on the
 * platform. Where a thread may outlive its object or be abandoned, its body owns the shared state
 * through shared_ptr instead of referring to locals.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/sync.h"

namespace salvor::os {
namespace {

TEST(Thread, StartsSuspendedAndRunsAfterResume) {
  std::atomic<bool> ran{false};
  std::atomic<uint32_t> idInside{0};
  auto thread = Thread::CreateSuspended([&] {
    ran = true;
    idInside = CurrentThreadId();
  });
  ASSERT_TRUE(thread);
  EXPECT_NE(thread->Id(), 0u);
  // Gives a body that wrongly started at once the time to show itself.
  SleepMs(50);
  EXPECT_FALSE(ran) << "the body waits for Resume";
  EXPECT_FALSE(thread->HasEnded());
  ASSERT_TRUE(thread->Resume());
  ASSERT_TRUE(thread->Wait(5000));
  EXPECT_TRUE(ran);
  EXPECT_EQ(idInside.load(), thread->Id());
  EXPECT_NE(thread->Id(), CurrentThreadId());
  EXPECT_TRUE(thread->Wait(0)) << "an ended thread stays ended";
  // Stopping a thread that has already finished reports Ended and is no error.
  EXPECT_EQ(thread->ForceStop(1), Thread::StopResult::Ended);
}

TEST(Thread, TimedWaitOnARunningThread) {
  Event release(Event::Mode::ManualReset);
  // The body refers to the local event, so the last Wait has to see the thread end before the test
  // returns.
  auto thread = Thread::CreateSuspended([&] { (void)release.Wait(kInfinite); });
  ASSERT_TRUE(thread->Resume());
  EXPECT_FALSE(thread->Wait(50));
  release.Set();
  EXPECT_TRUE(thread->Wait(kInfinite));
}

TEST(Thread, NeverResumedThreadNeverRunsItsBody) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  {
    // The thread object goes at the end of this block without a Resume, and the body must not run
    // because of that.
    auto thread = Thread::CreateSuspended([ran] { *ran = true; });
    ASSERT_TRUE(thread);
  }
  auto stopped = Thread::CreateSuspended([ran] { *ran = true; });
  ASSERT_TRUE(stopped) << "a thread can be made after one that never ran was ended";
  EXPECT_EQ(stopped->ForceStop(3), Thread::StopResult::Ended);
  EXPECT_TRUE(stopped->HasEnded());
  SleepMs(50);
  EXPECT_FALSE(*ran);
}

// Ending a thread that never ran must leave the process sound: under Wine, terminating
// such threads made about one process in a hundred fail a later CreateThread or die of
// SIGSEGV as it exited.
TEST(Thread, ManyThreadsEndedBeforeTheyRanLeaveTheProcessSound) {
  auto ran = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < 200; ++i) {
    auto thread = Thread::CreateSuspended([ran] { ++*ran; });
    ASSERT_TRUE(thread) << "thread " << i;
    // Odd rounds end the thread with ForceStop, even ones leave it to the destructor, so both ways
    // are taken 100 times.
    if (i % 2 == 1) {
      EXPECT_EQ(thread->ForceStop(0), Thread::StopResult::Ended);
    }
  }
  auto last = Thread::CreateSuspended([ran] { ++*ran; });
  ASSERT_TRUE(last);
  ASSERT_TRUE(last->Resume());
  ASSERT_TRUE(last->Wait(5000));
  EXPECT_EQ(ran->load(), 1) << "only the resumed thread ran its body";
}

TEST(Thread, ForcedStopOfAThreadStuckInAWait) {
  // Everything the thread touches is owned by its body, so an abandoned thread keeps it alive.
  auto stuck = std::make_shared<Event>(Event::Mode::ManualReset);
  auto passedTheWait = std::make_shared<std::atomic<bool>>(false);
  auto entered = std::make_shared<Event>(Event::Mode::ManualReset);
  auto thread = Thread::CreateSuspended([stuck, passedTheWait, entered] {
    // Tells the test that the body is really running, so ForceStop meets a started thread, not one
    // still suspended.
    entered->Set();
    (void)stuck->Wait(kInfinite);
    *passedTheWait = true;
  });
  ASSERT_TRUE(thread->Resume());
  ASSERT_TRUE(entered->Wait(5000));

  const Thread::StopResult result = thread->ForceStop(7);
  if (Thread::ForceStopEndsThreads()) {
    EXPECT_EQ(result, Thread::StopResult::Ended);
    EXPECT_FALSE(thread->IsAbandoned());
    EXPECT_TRUE(thread->HasEnded());
    // Opens the wait after the stop: had the thread survived, it would now set the flag.
    stuck->Set();
    SleepMs(50);
    EXPECT_FALSE(*passedTheWait) << "a stopped thread runs no further";
  } else {
    EXPECT_EQ(result, Thread::StopResult::Abandoned);
    EXPECT_TRUE(thread->IsAbandoned());
    EXPECT_FALSE(thread->HasEnded());
    // The abandoned thread still runs: released, it finishes on its own.
    stuck->Set();
    // An abandoned thread can still be waited for, and here it ends once its event is set.
    EXPECT_TRUE(thread->Wait(5000));
    EXPECT_TRUE(*passedTheWait);
  }
}

TEST(Thread, ObjectMayGoWhileTheThreadRuns) {
  auto release = std::make_shared<Event>(Event::Mode::ManualReset);
  auto done = std::make_shared<Event>(Event::Mode::ManualReset);
  {
    auto thread = Thread::CreateSuspended([release, done] {
      (void)release->Wait(kInfinite);
      done->Set();
    });
    // The object is destroyed right after this, while its thread is still waiting or about to
    // wait. The thread must carry on, and done proves that it did.
    ASSERT_TRUE(thread->Resume());
  }
  release->Set();
  EXPECT_TRUE(done->Wait(5000));
}

}  // namespace
}  // namespace salvor::os
