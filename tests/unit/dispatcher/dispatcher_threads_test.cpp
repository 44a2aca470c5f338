// The dispatcher with its main-loop and delivery threads running.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "abi/query_types.h"
#include "test_dispatcher.h"

namespace salvor::testing {
namespace {

// Blocks its execution until let go; then answers.
struct Gate {
  // Manual-reset, so an opened gate stays open even if the request reaches its wait later.
  std::shared_ptr<os::Event> event = std::make_shared<os::Event>(os::Event::Mode::ManualReset, false);
  // The returned body holds its own reference to the event. A test that stops early destroys its
  // Gate while a thread may still be waiting on it.
  std::function<void(xEngine*)> Hold() const {
    auto e = event;
    return [e](xEngine*) { (void)e->Wait(os::kInfinite); };
  }
};

// Runs each test against live threads. Since states change on those threads, the tests wait with
// Eventually or WaitFor for what must happen and read a value directly only where it can no longer
// change.
class DispatcherThreads : public ::testing::Test {
 protected:
  // The threads must run before the initialisation is posted, since they handle and answer it.
  // Waiting for the answer means the engines exist when the test goes on. A failed assertion here
  // leaves this helper, not the calling test.
  void StartWith(int32_t engines) {
    dispatcher = std::make_unique<TestDispetcher>(&host, engines);
    ASSERT_TRUE(dispatcher->Start());
    dispatcher->Post(query_type::kInit, nullptr);
    ASSERT_TRUE(host.WaitFor(query_type::kInit, 20000)) << "initialisation answered";
  }
  // Also runs after a failed assertion, so the threads are stopped in every case. A test may have
  // closed the dispatcher itself, so Close has to accept a second call.
  void TearDown() override {
    if (dispatcher) {
      dispatcher->Close();
      EXPECT_FALSE(dispatcher->HasAbandonedThreads());
    }
  }
  // Declared before the dispatcher, which keeps its address, and therefore destroyed after it.
  TestHost host;
  std::unique_ptr<TestDispetcher> dispatcher;
};

// Priority 255 selects the fast path: the query runs on the main engine, not on the one from the
// pool. The host then holds it, so it moves to the normal queue with priority 4 and waits there to
// be marked Done, without a second hand-over.
TEST_F(DispatcherThreads, TheFastPathRunsWaitingQueriesOnTheMainEngineAndRequeuesWhatTheHostKeeps) {
  StartWith(1);
  // Set after the start, so that the initialisation answer is not held as well.
  host.hold = true;
  auto* query = new ScriptedRequest(nullptr, abi::kAnswered, 210);
  query->priority = 255;
  dispatcher->AddQuery(query);
  ASSERT_TRUE(host.WaitFor(210, 20000));
  EXPECT_EQ(query->executedOn.load(), dispatcher->mainEngine());
  EXPECT_EQ(host.Seen().back().priority, 255);
  EXPECT_EQ(host.Seen().back().state, abi::kDelivered);
  // Not Done after the hand-over: back to the normal queue with priority 4.
  ASSERT_TRUE(Eventually([&] { return dispatcher->priorityCount(4) == 1; }));
  EXPECT_EQ(query->priority, 4);
  EXPECT_EQ(dispatcher->mainEngine()->freeFlag.load(), 1);
  query->SetState(abi::kDone);
  EXPECT_TRUE(Eventually([&] { return dispatcher->QueueSize() == 0; }));
  EXPECT_EQ(host.CountOfType(210), 1u) << "handed over once";
}

// Out of memory in a query run on the delivery thread ends that query as on an
// execution thread; the delivery thread goes on serving the fast path.
TEST_F(DispatcherThreads, OutOfMemoryOnTheFastPathEndsOnlyThatQuery) {
  StartWith(1);
  const int destroyedBefore = g_destroyed;
  auto* failing = new ScriptedRequest([](xEngine*) { throw std::bad_alloc(); }, abi::kAnswered, 211);
  failing->priority = 255;
  dispatcher->AddQuery(failing);
  ASSERT_TRUE(Eventually([&] { return g_destroyed - destroyedBefore == 1; })) << "ended Done and freed";
  auto* next = new ScriptedRequest(nullptr, abi::kAnswered, 212);
  next->priority = 255;
  dispatcher->AddQuery(next);
  EXPECT_TRUE(host.WaitFor(212, 20000));
  EXPECT_EQ(host.CountOfType(211), 0u);
  EXPECT_TRUE(Eventually([&] { return dispatcher->mainEngine()->freeFlag.load() == 1; }));
}

// With two engines and three blocked requests, the third must wait until a gate opens. Each
// request has its own gate, so the test chooses which one ends.
TEST_F(DispatcherThreads, AtMostMaxRunningRunAndTheIdleEventTellsWhetherThereIsRoom) {
  StartWith(2);
  // Opens the dispatcher's event by its name, as another user of it would, so the name is checked
  // too.
  auto idle = os::Event::OpenNamed(xDispetcher::kIdleEventName);
  ASSERT_TRUE(idle);
  EXPECT_TRUE(idle->IsSet());
  Gate first, second, third;
  auto* a = new ScriptedRequest(first.Hold());
  auto* b = new ScriptedRequest(second.Hold());
  auto* c = new ScriptedRequest(third.Hold());
  for (auto* q : {a, b, c}) dispatcher->AddQuery(q);
  ASSERT_TRUE(Eventually([&] { return a->State() == abi::kRunning && b->State() == abi::kRunning; }));
  // The event follows the request states with a possible delay, so it gets a wait of its own.
  ASSERT_TRUE(Eventually([&] { return !idle->IsSet(); }));
  EXPECT_EQ(c->State(), abi::kWaiting);
  first.event->Set();
  ASSERT_TRUE(Eventually([&] { return c->State() == abi::kRunning; }));
  EXPECT_TRUE(Eventually([&] { return !idle->IsSet(); })) << "two running again";
  second.event->Set();
  third.event->Set();
  EXPECT_TRUE(Eventually([&] { return idle->IsSet() && host.CountOfType(200) == 3; }));
}

// One request runs throughout while three others end by exception. Two of them run out of memory,
// because a single failure could not show that the notice is not repeated.
TEST_F(DispatcherThreads, CancellationOrOutOfMemoryInExecuteEndsOnlyThatQuery) {
  StartWith(2);
  Gate longRunning;
  auto* survivor = new ScriptedRequest(longRunning.Hold(), abi::kAnswered, 201);
  dispatcher->AddQuery(survivor);
  ASSERT_TRUE(Eventually([&] { return survivor->State() == abi::kRunning; }));
  const int destroyedBefore = g_destroyed;
  dispatcher->AddQuery(new ScriptedRequest([](xEngine*) { throw UserCancelException(); }, abi::kAnswered, 202));
  dispatcher->AddQuery(new ScriptedRequest([](xEngine*) { throw std::bad_alloc(); }, abi::kAnswered, 203));
  dispatcher->AddQuery(new ScriptedRequest([](xEngine*) { throw std::bad_alloc(); }, abi::kAnswered, 203));
  ASSERT_TRUE(Eventually([&] { return g_destroyed - destroyedBefore == 3; })) << "ended Done and freed";
  ASSERT_TRUE(host.WaitFor(query_type::kNotify, 20000));
  // A second notice would arrive at an unknown time, so the test allows it a moment before
  // counting.
  os::SleepMs(100);
  EXPECT_EQ(host.CountOfType(query_type::kNotify), 1u) << "the low-memory notice goes out once";
  EXPECT_EQ(host.CountOfType(202) + host.CountOfType(203), 0u);
  EXPECT_EQ(survivor->State(), abi::kRunning);
  longRunning.event->Set();
  EXPECT_TRUE(host.WaitFor(201, 20000));
  for (xEngine* engine : dispatcher->engines()) {
    // An engine may be given back slightly after the answer reaches the host, hence the wait.
    EXPECT_TRUE(Eventually([&] { return engine->freeFlag.load() == 1; })) << "every engine is free again";
  }
}

// With a single engine the second request cannot start, so the cancel meets one running and one
// waiting query. It has to stop the first through its engine and remove the second from the queue.
TEST_F(DispatcherThreads, ACancelQueryStopsRunningWorkAndFreesTheQueue) {
  StartWith(1);
  // Ends only when its engine is told to stop.
  auto* running = new ScriptedRequest(
      [](xEngine* engine) {
        while (!engine->IsCancelled()) os::SleepMs(1);
        // Leaves by exception, so the query ends Done instead of Answered and the host is not
        // told.
        throw UserCancelException();
      },
      abi::kAnswered, 201);
  dispatcher->AddQuery(running);
  ASSERT_TRUE(Eventually([&] { return running->State() == abi::kRunning; }));
  auto* waiting = new ScriptedRequest(nullptr, abi::kAnswered, 202);
  dispatcher->AddQuery(waiting);
  const int destroyedBefore = g_destroyed;
  dispatcher->Post(query_type::kCancel, nullptr);
  ASSERT_TRUE(host.WaitFor(query_type::kCancel, 20000)) << "the cancel query is answered";
  EXPECT_TRUE(Eventually([&] { return g_destroyed - destroyedBefore == 2; }));
  EXPECT_EQ(host.CountOfType(201) + host.CountOfType(202), 0u);
}

// Two requests occupy both engines and five more wait behind them. Closing signals the engines,
// and the two running bodies then return normally with an answer, which must be dropped like the
// waiting work.
TEST_F(DispatcherThreads, ClosingDrainsTheQueueAndNothingReachesTheHostAfterwards) {
  StartWith(2);
  // Each answers as soon as its engine is told to stop, which closing does.
  auto untilCancelled = [](xEngine* engine) {
    while (!engine->IsCancelled()) os::SleepMs(1);
  };
  auto* first = new ScriptedRequest(untilCancelled, abi::kAnswered, 220);
  auto* second = new ScriptedRequest(untilCancelled, abi::kAnswered, 220);
  dispatcher->AddQuery(first);
  dispatcher->AddQuery(second);
  for (int i = 0; i < 5; ++i) dispatcher->AddQuery(new ScriptedRequest(nullptr, abi::kAnswered, 221));
  // Both must be running before Close, or the test would cover waiting work alone.
  ASSERT_TRUE(Eventually([&] { return first->State() == abi::kRunning && second->State() == abi::kRunning; }));
  const int destroyedBefore = g_destroyed;
  const uint32_t start = os::TickCount();
  dispatcher->Close();
  // The unsigned difference stays correct if the tick counter wraps. The limit shows that closing
  // ended the bodies by signalling them, as they would otherwise loop without end.
  EXPECT_LT(os::TickCount() - start, 2000u);
  EXPECT_FALSE(dispatcher->HasAbandonedThreads());
  EXPECT_EQ(dispatcher->QueueSize(), 0u);
  // The two running requests and the five waiting ones.
  EXPECT_EQ(g_destroyed - destroyedBefore, 7) << "every query was freed";
  // The list keeps its slots after closing; the pointers in them are cleared.
  EXPECT_EQ(dispatcher->engines()[0], nullptr) << "engines are deleted";
  EXPECT_EQ(dispatcher->mainEngine(), nullptr);
  EXPECT_EQ(host.CountOfType(220) + host.CountOfType(221), 0u) << "nothing reaches the host once closing began";
}

}  // namespace
}  // namespace salvor::testing
