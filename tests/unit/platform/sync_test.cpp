/*
 * Tests the recursive lock and the events, both unnamed and named, mostly by running a second
 * thread against the first. Threads are created suspended, resumed and then waited for, since
 * their bodies refer to locals of the test. Short sleeps give threads time to reach a wait, or a
 * wrong wake-up time to show.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace salvor::os {
namespace {

// Named kernel objects are shared by every process of a Wine server: a name of this
// process's own keeps parallel test runs apart.
std::u16string UniqueName(const char* what) {
  std::u16string name = u"salvor_platform_test_";
  for (const char* p = what; *p != '\0'; ++p) name += static_cast<char16_t>(*p);
  for (char c : std::to_string(CurrentProcessId())) name += static_cast<char16_t>(c);
  return name;
}

TEST(RecursiveLock, ReentersOnOneThreadAndExcludesOthers) {
  RecursiveLock lock;
  lock.lock();
  lock.lock();
  // A third hold by the same thread, which is why three unlocks follow before another thread can
  // get in.
  EXPECT_TRUE(lock.try_lock());
  // Starts true, so the false expected below must come from the other thread's failed try_lock.
  std::atomic<bool> otherGotIt{true};
  auto other = Thread::CreateSuspended([&] {
    otherGotIt = lock.try_lock();
    if (otherGotIt) lock.unlock();
  });
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->Resume());
  ASSERT_TRUE(other->Wait(5000));
  EXPECT_FALSE(otherGotIt);
  lock.unlock();
  lock.unlock();
  lock.unlock();
  auto again = Thread::CreateSuspended([&] {
    otherGotIt = lock.try_lock();
    if (otherGotIt) lock.unlock();
  });
  ASSERT_TRUE(again->Resume());
  ASSERT_TRUE(again->Wait(5000));
  EXPECT_TRUE(otherGotIt);
}

TEST(Event, ManualAndAutoResetSemantics) {
  Event manual(Event::Mode::ManualReset);
  EXPECT_FALSE(manual.Wait(0));
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0)) << "a manual event stays set";
  manual.Reset();
  EXPECT_FALSE(manual.IsSet());

  Event automatic(Event::Mode::AutoReset, true);
  EXPECT_TRUE(automatic.Wait(0));
  EXPECT_FALSE(automatic.Wait(0)) << "the wait that saw it set reset it";
  automatic.Set();
  // On an auto-reset event IsSet consumes the signal just as a wait does, so asking again gives
  // false.
  EXPECT_TRUE(automatic.IsSet());
  EXPECT_FALSE(automatic.IsSet());
}

TEST(Event, TimedWaitTimesOutAndWakesOnSet) {
  Event event(Event::Mode::ManualReset);
  // The unsigned difference from this start stays right even if the tick count wraps past zero.
  const uint32_t start = TickCount();
  EXPECT_FALSE(event.Wait(120));
  // Tick granularity on Windows is ~16 ms.
  EXPECT_GE(static_cast<uint32_t>(TickCount() - start), 100u);

  auto setter = Thread::CreateSuspended([&] {
    SleepMs(30);
    event.Set();
  });
  ASSERT_TRUE(setter->Resume());
  EXPECT_TRUE(event.Wait(kInfinite));
  EXPECT_TRUE(setter->Wait(5000));
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
  Event event(Event::Mode::AutoReset);
  std::atomic<int> woken{0};
  auto waiter = [&] {
    // The limit ends a waiter that is never released. At 3 s it is far longer than the 250 ms of
    // sleeps below, so the second waiter is still waiting at the second Set.
    if (event.Wait(3000)) ++woken;
  };
  auto a = Thread::CreateSuspended(waiter);
  auto b = Thread::CreateSuspended(waiter);
  ASSERT_TRUE(a->Resume());
  ASSERT_TRUE(b->Resume());
  SleepMs(50);
  event.Set();
  // Time for a second waiter to be counted if one Set wrongly released both.
  SleepMs(200);
  EXPECT_EQ(woken.load(), 1);
  event.Set();
  EXPECT_TRUE(a->Wait(5000));
  EXPECT_TRUE(b->Wait(5000));
  EXPECT_EQ(woken.load(), 2);
}

TEST(NamedEvent, IsFoundByNameWhileItLives) {
  const std::u16string name = UniqueName("found");
  EXPECT_EQ(Event::OpenNamed(name), nullptr);
  {
    Event created(Event::Mode::ManualReset, false, name);
    auto opened = Event::OpenNamed(name);
    ASSERT_NE(opened, nullptr);
    opened->Set();
    EXPECT_TRUE(created.Wait(0)) << "both refer to one event";
    // Creating again under the name opens the existing event, state included.
    Event again(Event::Mode::ManualReset, false, name);
    EXPECT_TRUE(again.IsSet());
    created.Reset();
    EXPECT_FALSE(again.IsSet());
  }
  // All three objects that held the name, created, opened and again, were destroyed with the
  // block.
  EXPECT_EQ(Event::OpenNamed(name), nullptr) << "the name goes with its last event";
}

TEST(NamedEvent, DistinctNamesAreDistinctEvents) {
  Event first(Event::Mode::ManualReset, false, UniqueName("first"));
  Event second(Event::Mode::ManualReset, false, UniqueName("second"));
  first.Set();
  EXPECT_FALSE(second.IsSet());
}

}  // namespace
}  // namespace salvor::os
