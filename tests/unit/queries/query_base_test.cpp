/*
 * Drives xBaseQuery on its own, with its engine, thread, stamp and id set by hand instead of by a
 * running query. Finish is the turning point of a query's life: it detaches the engine that Abort
 * would cancel, and after it Release may delete the query. KillThread is tried on a real thread,
 * stopped at a known point. The last tests pin the trace texts and show that the id in them comes
 * from the tick and is not unique.
 */
#include <gtest/gtest.h>

#include <memory>

#include "abi/query_types.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "queries/base_query.h"
#include "queries/engine.h"

namespace salvor {
namespace {

// A plain query of its own type, with a counter of destructions.
struct CountedQuery : xBaseQuery {
  explicit CountedQuery(int* destroyed) : xBaseQuery(99), destroyed_(destroyed) {}
  ~CountedQuery() { ++*destroyed_; }
  // `this` has the type CountedQuery* here, so the destruction goes through the counting
  // destructor.
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  int* destroyed_;
};

TEST(QueryBase, ConstructionSetsTheDocumentedFields) {
  // The constructor takes id and stamp from the tick counter, so both must lie between two
  // readings around it. The unsigned differences below stay right when the counter wraps: with
  // before 0xFFFFFFFE, id 0 and after 1 they compare 2 with 3.
  const uint32_t before = os::TickCount();
  xBaseQuery query(query_type::kSubLayer);
  const uint32_t after = os::TickCount();
  EXPECT_EQ(query.type, query_type::kSubLayer);
  EXPECT_EQ(query.State(), abi::kWaiting);
  EXPECT_EQ(query.priority, 2);
  EXPECT_EQ(query.color, 0u);
  EXPECT_EQ(query.deliveries, 0);
  EXPECT_EQ(query.engine.load(), nullptr);
  EXPECT_EQ(query.thread.load(), nullptr);
  EXPECT_TRUE(query.name.empty());
  EXPECT_TRUE(query.extraText.empty());
  EXPECT_EQ(query.urgent + query.alwaysZero + query.replaceSameType + query.oneAtATime + query.checkSupersede, 0);
  EXPECT_LE(static_cast<uint32_t>(query.id - before), static_cast<uint32_t>(after - before));
  EXPECT_LE(static_cast<uint32_t>(query.stamp.load() - before), static_cast<uint32_t>(after - before));
}

TEST(QueryBase, FinishGivesTheEngineBackAndSetsTheLowByteOfTheState) {
  xEngine engine;
  engine.freeFlag = 0;
  xBaseQuery query(20);
  query.engine = &engine;
  // Cleared so that the nonzero check below proves that Finish writes a new stamp.
  query.stamp = 0;
  // 0x104 & 0xFF is 4, the value State() must then give as kAnswered.
  query.Finish(&engine, 0x104);  // only the low byte counts
  EXPECT_EQ(query.State(), abi::kAnswered);
  EXPECT_EQ(query.engine.load(), nullptr);
  EXPECT_EQ(engine.freeFlag.load(), 1);
  EXPECT_NE(query.stamp.load(), 0u);

  // A second engine separates the two ways to reach one: Finish drops query.engine in any case,
  // but sets freeFlag through its argument, so this flag stays 0.
  xEngine untouched;
  untouched.freeFlag = 0;
  query.engine = &untouched;
  query.Finish(nullptr, abi::kPostponed);
  EXPECT_EQ(query.State(), abi::kPostponed);
  EXPECT_EQ(query.engine.load(), nullptr);
  EXPECT_EQ(untouched.freeFlag.load(), 0) << "a null engine argument touches no engine";
}

TEST(QueryBase, AbortCancelsOnlyAnAttachedEngine) {
  xEngine engine;
  xBaseQuery query(20);
  query.Abort();  // no engine: nothing happens
  EXPECT_FALSE(engine.IsCancelled());
  query.engine = &engine;
  query.Abort();
  EXPECT_TRUE(engine.IsCancelled());
  engine.ResetCancel();
  EXPECT_FALSE(engine.IsCancelled());
}

TEST(QueryBase, ReleaseWaitsUntilTheThreadIsGone) {
  int destroyed = 0;
  // On the heap, because Release itself deletes the query once it may.
  auto* query = new CountedQuery(&destroyed);
  auto thread = os::Thread::CreateSuspended([] {});
  ASSERT_TRUE(thread);
  ASSERT_TRUE(thread->Resume());
  // The thread's body is empty and may have ended by now. Release goes by this pointer, not by
  // whether the thread still runs.
  query->thread = thread.get();
  query->Release();
  EXPECT_EQ(destroyed, 0) << "a query with a thread is not deleted";
  query->Finish(nullptr, abi::kDone);
  query->Release();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(thread->Wait(os::kInfinite));
}

TEST(QueryBase, KillThreadWithoutAThreadDoesNothing) {
  xBaseQuery query(20);
  query.KillThread();
  EXPECT_EQ(query.thread.load(), nullptr);
}

TEST(QueryBase, KillThreadStopsTheThreadAndForgetsIt) {
  // The events are shared with the thread by value, since an abandoned thread can outlive this
  // test's body and still touch them.
  auto never = std::make_shared<os::Event>(os::Event::Mode::ManualReset, false);
  auto waiting = std::make_shared<os::Event>(os::Event::Mode::ManualReset, false);
  auto thread = os::Thread::CreateSuspended([never, waiting] {
    waiting->Set();
    (void)never->Wait(os::kInfinite);
  });
  ASSERT_TRUE(thread);
  ASSERT_TRUE(thread->Resume());
  ASSERT_TRUE(waiting->Wait(5000));  // stopped in its wait, not while it starts up
  xBaseQuery query(20);
  query.thread = thread.get();
  query.KillThread();
  EXPECT_EQ(query.thread.load(), nullptr);
  // Where the thread could only be abandoned, let it leave by itself.
  never->Set();
  if (!thread->IsAbandoned()) {
    EXPECT_TRUE(thread->Wait(1000));
  }
}

TEST(QueryBase, TraceTextsAndIdentity) {
  xBaseQuery query(20);
  EXPECT_EQ(query.Describe(), u"test");
  EXPECT_EQ(query.DescribeDone(), u"test done!");
  query.name = WString(u"qSubLayer");
  query.id = 0x00ab12;
  // The id is written in lower-case hexadecimal without leading zeros.
  EXPECT_EQ(query.Identify(), u"qSubLayer[id=ab12]");
  EXPECT_FALSE(query.Supersedes(&query));
  EXPECT_EQ(query.GetControlRecord(), nullptr);
}

TEST(QueryBase, TwoQueriesOfOneTickShareTheirIdentity) {
  // Created back to back, both usually fall into one tick; retry until they do.
  for (int attempt = 0; attempt < 100; ++attempt) {
    xBaseQuery a(20), b(20);
    // A tick passed between the two constructors, so this pair proves nothing; the next attempt
    // makes a new one.
    if (a.id != b.id) continue;
    EXPECT_EQ(a.Identify(), b.Identify());
    return;
  }
  FAIL() << "no two queries within one tick";
}

}  // namespace
}  // namespace salvor
