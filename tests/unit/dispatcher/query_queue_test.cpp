/*
 * Runs the dispatcher's queue on hand-built queries, with no worker threads attached. The tests
 * put queries in chosen states, add them in a known order, then ask finders which ones match, or
 * apply a bulk operation and read the states back. The query objects belong to the test and the
 * queue links nodes that point at them, so a query can still be read after its node is gone.
 * Changing a state and unlinking a node are separate steps: after FreeAll the queries are Done but
 * still counted in the queue.
 */
#include "dispatcher/query_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace salvor {
namespace {

// Queries owned by the test; the queue only holds pointers.
struct Pool {
  // The returned pointer stays valid as the pool grows, since the vector may move its unique_ptrs
  // but not the queries they own. Declaring the pool before the queue makes the queue go first at
  // the end of a test, while its queries still exist.
  xBaseQuery* Make(int32_t type, uint8_t state, uint8_t priority = 2, uint64_t color = 0) {
    auto& q = owned.emplace_back(std::make_unique<xBaseQuery>(type));
    q->SetState(state);
    q->priority = priority;
    q->color = color;
    return q.get();
  }
  std::vector<std::unique_ptr<xBaseQuery>> owned;
};

TEST(QueryQueue, AnEmptyQueueFindsNothing) {
  xDspchQueue queue;
  QueueFlagFinder waiting(abi::kWaiting);
  EXPECT_EQ(queue.FindFirst(waiting), nullptr);
  EXPECT_EQ(queue.Count(waiting), 0u);
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_TRUE(queue.Select(waiting).empty());
}

TEST(QueryQueue, FindersKeepArrivalOrderAndChainStateToPriorityOrType) {
  Pool pool;
  xDspchQueue queue;
  xBaseQuery* a = pool.Make(20, abi::kWaiting, 3);
  xBaseQuery* b = pool.Make(21, abi::kWaiting, 2);
  xBaseQuery* c = pool.Make(20, abi::kWaiting, 3);
  xBaseQuery* d = pool.Make(20, abi::kRunning, 3);
  for (xBaseQuery* q : {a, b, c, d}) queue.Add(q);

  QueuePriorityFinder three(3);
  // The chained finder adds a second condition, here waiting and priority 3. That leaves a and c:
  // b has priority 2 and d is running. The inner finder is passed by address, so keep it alive
  // while the outer one is in use.
  QueueFlagFinder waitingOfThree(abi::kWaiting, &three);
  EXPECT_EQ(queue.FindFirst(waitingOfThree), a);
  EXPECT_EQ(queue.Select(waitingOfThree), (std::vector<xBaseQuery*>{a, c}));
  QueueTypeFinder type20(20);
  QueueFlagFinder runningOf20(abi::kRunning, &type20);
  EXPECT_EQ(queue.FindFirst(runningOf20), d);
  EXPECT_EQ(queue.Count(type20), 3u);
  QueueFlagFinder waiting(abi::kWaiting);
  EXPECT_EQ(queue.Count(waiting), 3u);
  EXPECT_EQ(queue.Size(), 4u);
}

TEST(QueryQueue, TheColorFinderMatchesOnlyOtherTaggedQueries) {
  Pool pool;
  xDspchQueue queue;
  xBaseQuery* untagged = pool.Make(20, abi::kWaiting, 2, 0);
  xBaseQuery* five = pool.Make(20, abi::kWaiting, 2, 5);
  xBaseQuery* seven = pool.Make(20, abi::kWaiting, 2, 7);
  for (xBaseQuery* q : {untagged, five, seven}) queue.Add(q);
  // The argument is the colour to leave out, and colour 0 marks an untagged query, which does not
  // match even when the argument is 0. So 5 selects only seven, while 0 selects both five and
  // seven.
  QueueColorFinder notFive(5);
  EXPECT_EQ(queue.Select(notFive), (std::vector<xBaseQuery*>{seven}));
  QueueColorFinder anyTag(0);
  EXPECT_EQ(queue.Select(anyTag), (std::vector<xBaseQuery*>{five, seven}));
}

TEST(QueryQueue, QueryFreeEndsOnlyWhatIsNotRunningControlOnlyOrAnInternalCancel) {
  // The type counts as well as the state: a waiting query of type 20 ends, a waiting one of type 4
  // is left as it was.
  struct Case {
    int32_t type;
    uint8_t state;
    uint8_t after;
  } cases[] = {
      {20, abi::kWaiting, abi::kDone},          {20, abi::kAnswered, abi::kDone},
      {20, abi::kGenerate, abi::kDone},         {20, abi::kDelivered, abi::kDone},
      {20, abi::kPostponed, abi::kDone},        {20, abi::kControlAnswered, abi::kDone},
      {20, abi::kRunning, abi::kRunning},       {20, abi::kDone, abi::kDone},
      {20, abi::kControlOnly, abi::kControlOnly}, {4, abi::kWaiting, abi::kWaiting},
      {4, abi::kControlOnly, abi::kControlOnly},
  };
  Pool pool;
  xDspchQueue queue;
  std::vector<xBaseQuery*> made;
  for (const Case& c : cases) {
    made.push_back(pool.Make(c.type, c.state));
    queue.Add(made.back());
  }
  queue.FreeAll();
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i]->State(), cases[i].after) << "type " << cases[i].type << " state " << int(cases[i].state);
  }
  // Unlike FreeAll, this also ends the queries spared above: the running one, the control-only
  // ones and the waiting one of type 4.
  queue.MakeAllDone();
  for (xBaseQuery* q : made) EXPECT_EQ(q->State(), abi::kDone);
}

TEST(QueryQueue, FreeingByTypeOrColorTouchesOnlyThoseQueries) {
  Pool pool;
  xDspchQueue queue;
  xBaseQuery* filterA = pool.Make(5, abi::kControlAnswered);
  xBaseQuery* other = pool.Make(6, abi::kWaiting, 2, 9);
  xBaseQuery* filterB = pool.Make(5, abi::kWaiting, 2, 3);
  for (xBaseQuery* q : {filterA, other, filterB}) queue.Add(q);
  queue.FreeByType(5);
  EXPECT_EQ(filterA->State(), abi::kDone);
  EXPECT_EQ(filterB->State(), abi::kDone);
  EXPECT_EQ(other->State(), abi::kWaiting);
  // As with the colour finder, the argument is the colour to keep: other has colour 9, so 3 ends
  // it. The two filter queries are already Done from the call before.
  queue.FreeByColor(3);
  EXPECT_EQ(other->State(), abi::kDone);
}

TEST(QueryQueue, RemoveUnlinksEveryNodeOfAQueryAndPositionsUnlinkDirectly) {
  Pool pool;
  xDspchQueue queue;
  xBaseQuery* twice = pool.Make(20, abi::kDone);
  xBaseQuery* kept = pool.Make(20, abi::kWaiting);
  queue.Add(twice);
  queue.Add(kept);
  queue.Add(twice);
  // Three nodes are linked here, two of them for the same query, and one call takes both out.
  queue.Remove(twice);
  EXPECT_EQ(queue.Size(), 1u);
  QueueFlagFinder waiting(abi::kWaiting);
  EXPECT_EQ(queue.FindFirst(waiting), kept);

  queue.Add(twice);
  QueueFlagFinder done(abi::kDone);
  // The positions are gathered once, before the first pass of the loop, so unlinking a node does
  // not disturb the iteration.
  for (QueueNode* position : queue.SelectPositions(done)) queue.Unlink(position);
  EXPECT_EQ(queue.Size(), 1u);
}

TEST(QueryQueue, ClearAfterTerminatingKeepsTheQueriesThemselves) {
  Pool pool;
  xDspchQueue queue;
  xBaseQuery* a = pool.Make(20, abi::kWaiting);
  xBaseQuery* b = pool.Make(21, abi::kAnswered);
  queue.Add(a);
  queue.Add(b);
  queue.TerminateAll();  // no threads attached: nothing to stop
  queue.Clear();
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(a->type, 20);  // still allocated and intact
  EXPECT_EQ(b->State(), abi::kAnswered);
}

}  // namespace
}  // namespace salvor

namespace salvor {
namespace {

// The queue finds queries by their state now, whoever changed it: the query's own
// SetState, a worker, or a host writing the byte of a query it was handed.
TEST(QueryQueue, FindersFollowStateChangesMadeAfterQueueing) {
  std::vector<std::unique_ptr<xBaseQuery>> owned;
  auto make = [&](uint8_t state, uint8_t priority) {
    auto& q = owned.emplace_back(std::make_unique<xBaseQuery>(20));
    q->SetState(state);
    q->priority = priority;
    return q.get();
  };
  xDspchQueue queue;
  xBaseQuery* first = make(abi::kWaiting, 2);
  xBaseQuery* second = make(abi::kRunning, 2);
  xBaseQuery* third = make(abi::kWaiting, 2);
  xBaseQuery* handed = make(abi::kDelivered, 2);
  for (xBaseQuery* q : {first, second, third, handed}) queue.Add(q);
  // Comes before the direct writes to the flag further down, which bypass SetState and must still
  // be seen by the finders.
  queue.MarkHanded(handed);

  QueuePriorityFinder two(2);
  QueueFlagFinder waiting(abi::kWaiting, &two);
  QueueFlagFinder answered(abi::kAnswered);
  QueueFlagFinder done(abi::kDone);
  EXPECT_EQ(queue.Select(waiting), (std::vector<xBaseQuery*>{first, third}));

  second->Finish(nullptr, abi::kWaiting);  // back to waiting: keeps its place by arrival
  first->SetState(abi::kAnswered);
  EXPECT_EQ(queue.Select(waiting), (std::vector<xBaseQuery*>{second, third}));
  EXPECT_EQ(queue.FindFirst(answered), first);

  // The host's own write, past SetState.
  handed->flag.store(abi::kDone);
  EXPECT_EQ(queue.Select(done), (std::vector<xBaseQuery*>{handed}));
  handed->flag.store(abi::kWaiting);
  EXPECT_EQ(queue.Select(waiting), (std::vector<xBaseQuery*>{second, third, handed}));

  // The states at this point are Answered, Waiting, Waiting and Waiting, none of which FreeAll
  // spares for type 20, so all four end.
  queue.FreeAll();  // a worker's changes
  EXPECT_EQ(queue.Count(done), 4u);
  EXPECT_EQ(queue.Count(waiting), 0u);

  queue.Remove(third);
  third->SetState(abi::kWaiting);  // no longer queued: not the queue's business
  first->SetState(abi::kWaiting);
  EXPECT_EQ(queue.Select(waiting), (std::vector<xBaseQuery*>{first}));
}

}  // namespace
}  // namespace salvor
