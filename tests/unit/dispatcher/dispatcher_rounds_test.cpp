// The dispatcher's rounds driven one by one, without its two long-lived threads.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "abi/query_types.h"
#include "queries/base_generate_query.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "queries/set_timeout_query.h"
#include "test_dispatcher.h"

namespace salvor::testing {
namespace {

// Packs a small number into the record pointer itself. A timeout query takes the pointer's value
// as the delay in milliseconds-like ticks and does not read memory through it, so Value(10) sets a
// retry delay of 10. Filter queries differ: their record points at real data.
const void* Value(uintptr_t v) { return reinterpret_cast<const void*>(v); }

// Queues one answer and four control queries, two of each control state, then runs two rounds. The
// queries with types 200 and 201 have no handler, so they leave the queue without showing up in
// what the host saw.
TEST(DispatcherRounds, ControlQueriesAreHandledOutOfTurnAndUnknownOnesNeverReachTheHost) {
  TestHost host;
  TestDispetcher dispatcher(&host);
  const int destroyedBefore = g_destroyed;
  dispatcher.AddQuery(new PlainQuery(60, abi::kAnswered));
  dispatcher.AddQuery(new PlainQuery(200, abi::kControlOnly));
  dispatcher.AddQuery(new PlainQuery(201, abi::kControlAnswered));
  ASSERT_EQ(dispatcher.Post(query_type::kSetTimeout, Value(10)), 0);  // answered control
  // Built directly instead of through Post, because Post would queue it as answered control and
  // the test needs the control-only state.
  auto* first = new qSetTimeout(Value(20));
  first->SetState(abi::kControlOnly);  // control-only goes before control-answered
  dispatcher.AddQuery(first);
  EXPECT_EQ(dispatcher.pendingControl(), 4);

  dispatcher.Round();
  dispatcher.Round();
  EXPECT_EQ(dispatcher.pendingControl(), 0);
  // Both timeout queries write the same setting, so the last one handled wins. 20 is written first
  // and 10 second, although 20 was queued last; the reverse order would leave 20 here.
  EXPECT_EQ(dispatcher.retryDelay(), 10u) << "the 255 query was handled first";
  // The three are the PlainQuery objects: 60 after its delivery, 200 and 201 straight after
  // control handling.
  EXPECT_EQ(g_destroyed - destroyedBefore, 3) << "unknown control queries are released";
  std::vector<int32_t> types;
  for (const HandOver& h : host.Seen()) types.push_back(h.type);
  // The list is in hand-over order. The answer 60 was queued first but comes second, and the
  // control-only timeout is absent because that state ends without an answer.
  EXPECT_EQ(types, (std::vector<int32_t>{43, 60}))
      << "only the answered control query (priority 3) and the answer (priority 2)";
  EXPECT_EQ(dispatcher.QueueSize(), 0u);
}

// Checks both sides of the delay by setting the query's stamp back by hand, so no real waiting is
// needed. The dispatcher is not initialised, so a released query stays Waiting instead of being
// started.
TEST(DispatcherRounds, PostponedQueriesReturnStrictlyAfterTheRetryDelay) {
  TestDispetcher dispatcher(nullptr);
  auto* query = new PlainQuery(200, abi::kPostponed);
  dispatcher.AddQuery(query);
  for (;;) {  // the exact boundary needs the tick not to move during the check
    const uint32_t now = os::TickCount();
    // Unsigned subtraction wraps, so the age comes out as exactly the delay even when the tick
    // counter is smaller than the delay.
    query->stamp = now - xDispetcher::kDefaultRetryDelay;
    dispatcher.RetryPostponed();
    // If the tick moved during the call, the age may have been one more than the delay and the
    // query may rightly have been released. That attempt proves nothing, so the state is put back
    // and the check repeated.
    if (os::TickCount() != now) {
      query->SetState(abi::kPostponed);
      continue;
    }
    EXPECT_EQ(query->State(), abi::kPostponed) << "exactly the delay is not yet enough";
    break;
  }
  // One tick past the delay: the age is now at least the delay plus one, and later ticks only make
  // it larger, so this half needs no loop.
  query->stamp = os::TickCount() - xDispetcher::kDefaultRetryDelay - 1;
  dispatcher.RetryPostponed();
  EXPECT_EQ(query->State(), abi::kWaiting);

  // A delay of 0 releases at the first round in which the tick has moved.
  dispatcher.Post(query_type::kSetTimeout, Value(0));
  // The new delay is applied when the control query is handled, not when it is posted, so a round
  // must run before the delay can be checked.
  dispatcher.Round();
  ASSERT_EQ(dispatcher.retryDelay(), 0u);
  query->SetState(abi::kPostponed);
  const uint32_t stamp = os::TickCount();
  query->stamp = stamp;
  // Calls within the stamped tick must leave the query alone, since an age of 0 is not greater
  // than a delay of 0. The state is checked only if the tick is still unchanged after the call;
  // otherwise the release may have been correct.
  while (os::TickCount() == stamp) {
    dispatcher.RetryPostponed();
    if (os::TickCount() == stamp) {
      EXPECT_EQ(query->State(), abi::kPostponed);
    }
  }
  // The loop can end without a call made after the tick moved, so this one guarantees it.
  dispatcher.RetryPostponed();
  EXPECT_EQ(query->State(), abi::kWaiting);
  EXPECT_NE(query->stamp.load(), stamp) << "release from Postponed stamps the query";
}

// Replacement happens while posting: the older filter is already Done before the first round, so
// it is neither applied nor answered. Otherwise the host would get two answers.
TEST(DispatcherRounds, ANewerFilterReplacesTheQueuedOne) {
  TestHost host;
  TestDispetcher dispatcher(&host);
  const uint32_t older[2] = {1, 0}, newer[2] = {2, 0};
  dispatcher.Post(query_type::kFilter, older);
  dispatcher.Post(query_type::kFilter, newer);
  const auto queued = dispatcher.Queued();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0]->State(), abi::kDone);
  EXPECT_EQ(queued[1]->State(), abi::kControlAnswered);
  dispatcher.Round();
  dispatcher.Round();
  EXPECT_EQ(dispatcher.folderFilter(), 2u);
  EXPECT_EQ(host.CountOfType(query_type::kFilter), 1u);
  EXPECT_EQ(dispatcher.QueueSize(), 0u);
}

// Covers one query for each case the filter tells apart: no folder, the same folder, another
// folder while waiting, postponed or running, and an internal cancel. Color 0 belongs to no folder
// and survives a filter of 5, as does color 5 itself; color 7 is ended.
TEST(DispatcherRounds, TheFolderFilterEndsOtherFoldersWorkAndAbortsTheirRunningQueries) {
  TestHost host;
  TestDispetcher dispatcher(&host);
  auto tagged = [&](int32_t type, uint8_t state, uint64_t color) {
    auto* q = new PlainQuery(type, state);
    q->color = color;
    dispatcher.AddQuery(q);
    return q;
  };
  auto* untagged = tagged(200, abi::kWaiting, 0);
  auto* sameFolder = tagged(200, abi::kWaiting, 5);
  auto* otherWaiting = tagged(200, abi::kWaiting, 7);
  auto* otherPostponed = tagged(200, abi::kPostponed, 7);
  auto* internalCancel = tagged(4, abi::kWaiting, 7);
  xEngine engine;
  // Zero marks the engine as busy. No thread runs here: the query's state and its engine pointer
  // are set by hand to look like running work.
  engine.freeFlag = 0;
  auto* otherRunning = tagged(200, abi::kRunning, 7);
  otherRunning->engine = &engine;
  auto* sameRunning = tagged(200, abi::kRunning, 5);
  xEngine sameEngine;
  sameRunning->engine = &sameEngine;

  const uint32_t filter[2] = {5, 0};
  dispatcher.Post(query_type::kFilter, filter);
  dispatcher.Round();
  EXPECT_EQ(untagged->State(), abi::kWaiting);
  EXPECT_EQ(sameFolder->State(), abi::kWaiting);
  EXPECT_EQ(internalCancel->State(), abi::kWaiting) << "an internal cancel is never freed";
  EXPECT_EQ(otherRunning->State(), abi::kRunning);
  EXPECT_TRUE(engine.IsCancelled()) << "running work of another folder is aborted";
  EXPECT_FALSE(sameEngine.IsCancelled());
  EXPECT_EQ(host.CountOfType(200), 0u);
  (void)otherWaiting;
  (void)otherPostponed;  // both were Done and are purged by now
  // The two ended queries may already be freed, so the test searches the queue instead of touching
  // their pointers. What it rules out is a type 200 query of color 7 in any state but Running.
  for (xBaseQuery* q : dispatcher.Queued()) EXPECT_NE(q->color == 7 && q->type == 200 && q->State() != abi::kRunning, true);

  // Started under the filter, a request of another folder ends without running.
  dispatcher.Init();
  // Color 9 differs from the filter of 5 still in force, so the request must end at the point
  // where it would have started.
  auto* request = new ScriptedRequest(nullptr);
  request->color = 9;
  dispatcher.AddQuery(request);
  // Running queries have no thread to finish them here, so each is ended by hand.
  otherRunning->SetState(abi::kDone);  // let the purge take what is not needed any more
  sameRunning->SetState(abi::kDone);
  untagged->SetState(abi::kDone);
  sameFolder->SetState(abi::kDone);
  internalCancel->SetState(abi::kDone);
  dispatcher.Round();
  // No engine was recorded, which shows that the body was skipped and not merely cancelled early.
  // Reading the request after the round relies on the purge not having taken it in that same
  // round.
  EXPECT_EQ(request->executedOn.load(), nullptr);
  EXPECT_EQ(request->State(), abi::kDone);
}

// The requests are added as low, high, highLater and never, but must start as high, highLater,
// low: priority 4 before 0, and the older of two equals first. Priority 7 is above the range that
// StartWaiting serves.
TEST(DispatcherRounds, WaitingRequestsStartByPriorityThenAgeAndPriorityAboveFourNever) {
  TestDispetcher dispatcher(nullptr, 1);
  dispatcher.Init();
  // Auto-reset, so each Set lets exactly one request finish. The bodies share ownership of the
  // event, which keeps it alive for a thread that still waits on it.
  auto gate = std::make_shared<os::Event>(os::Event::Mode::AutoReset, false);
  auto request = [&](uint8_t priority) {
    auto* q = new ScriptedRequest([gate](xEngine*) { (void)gate->Wait(os::kInfinite); }, abi::kDone);
    q->priority = priority;
    dispatcher.AddQuery(q);
    return q;
  };
  auto* low = request(0);
  auto* high = request(4);
  auto* highLater = request(4);
  auto* never = request(7);
  // One engine: each StartWaiting starts one request, which holds it until let go.
  std::vector<ScriptedRequest*> pending{low, high, highLater};
  for (ScriptedRequest* expected : {high, highLater, low}) {
    dispatcher.StartWaiting();
    EXPECT_EQ(expected->State(), abi::kRunning);
    // The started request leaves the list before the next pass, because the purge below may free
    // it and the inner loop reads every entry left.
    std::erase(pending, expected);
    for (ScriptedRequest* other : pending) EXPECT_EQ(other->State(), abi::kWaiting);
    gate->Set();
    // The request becomes Done on its own thread, so the test has to wait for it before purging.
    EXPECT_TRUE(Eventually([&] { return expected->State() == abi::kDone; }));
    dispatcher.PurgeDone();
  }
  // The queue now holds nothing else, so it is the priority that keeps this request back and not a
  // lack of engines.
  dispatcher.StartWaiting();
  EXPECT_EQ(never->State(), abi::kWaiting);
  // It will not run, so it is ended by hand to let the queue empty.
  never->SetState(abi::kDone);
  EXPECT_TRUE(Eventually([&] {
    dispatcher.Round();
    return dispatcher.QueueSize() == 0;
  }));
}

// Calls StartWaiting three times with the same request queued: before Init, with a control query
// pending, and after RunControl has cleared it. Only the last call may start the request.
TEST(DispatcherRounds, NothingStartsBeforeInitialisationOrWhileControlIsPending) {
  TestDispetcher dispatcher(nullptr, 1);
  auto* request = new ScriptedRequest(nullptr, abi::kDone);
  dispatcher.AddQuery(request);
  dispatcher.StartWaiting();
  EXPECT_EQ(request->State(), abi::kWaiting);
  dispatcher.Init();
  dispatcher.AddQuery(new PlainQuery(200, abi::kControlOnly));
  dispatcher.StartWaiting();
  EXPECT_EQ(request->State(), abi::kWaiting);
  dispatcher.RunControl();
  dispatcher.StartWaiting();
  // Compared with Waiting rather than Running, because a request without a body may already be
  // Done by the time it is read.
  EXPECT_NE(request->State(), abi::kWaiting);
  EXPECT_TRUE(Eventually([&] { return request->State() == abi::kDone; }));
}

// With no host to mark the answer as finished, the hand-over does so itself; otherwise the query
// would stay in the queue. It still counts as a delivery, and the priority counter for answers
// returns to 0 once the query is purged.
TEST(DispatcherRounds, WithoutAHostCallbackAnAnswerIsDoneAtHandOverAndFreedNextRound) {
  TestDispetcher dispatcher(nullptr);
  const int destroyedBefore = g_destroyed;
  auto* answer = new PlainQuery(60, abi::kAnswered);
  dispatcher.AddQuery(answer);
  dispatcher.DeliverAnswers();
  EXPECT_EQ(answer->State(), abi::kDone);
  EXPECT_EQ(answer->deliveries, 1);
  dispatcher.PurgeDone();
  EXPECT_EQ(g_destroyed - destroyedBefore, 1);
  EXPECT_EQ(dispatcher.priorityCount(2), 0);
}

// A query that asks the dispatcher to post another one. The record is the number 123 in a pointer,
// the form a timeout query expects, so the follow-up's effect can be read back from the retry
// delay.
struct FollowUp : xBaseGenerateQuery {
  FollowUp() : xBaseGenerateQuery(query_type::kRootLayer) {
    SetState(abi::kGenerate);
    generateType = query_type::kSetTimeout;
    generateRecord = reinterpret_cast<const void*>(uintptr_t{123});
  }
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

TEST(DispatcherRounds, AGenerateQueryPostsItsFollowUpThenGoesToTheHost) {
  TestHost host;
  TestDispetcher dispatcher(&host);
  dispatcher.AddQuery(new FollowUp());
  dispatcher.Round();  // posts the follow-up, the query becomes Answered
  dispatcher.Round();  // the follow-up is handled; the query is delivered
  dispatcher.Round();
  EXPECT_EQ(dispatcher.retryDelay(), 123u);
  const auto seen = host.Seen();
  ASSERT_EQ(seen.size(), 2u);
  // The generate query was queued first, yet its follow-up overtakes it because answered control
  // outranks plain answers.
  EXPECT_EQ(seen[0].type, query_type::kSetTimeout) << "priority 3 goes first";
  EXPECT_EQ(seen[1].type, query_type::kRootLayer);
  EXPECT_EQ(seen[1].deliveries, 2) << "one for the follow-up, one for the hand-over";
  EXPECT_EQ(dispatcher.QueueSize(), 0u);
}

// Separates a failed creation from an ignored type. Post gives -1 when the factory runs out of
// memory and leaves the queue empty, while types 300 and 0xFFFFFFFF give 0 and add nothing, so 0
// does not prove that a query was queued.
TEST(DispatcherRounds, PostingOddTypesAndFailures) {
  struct FailingFactory : StandardFactory {
    xBaseQuery* Create(uint32_t, const void*) override { throw std::bad_alloc(); }
  };
  TestDispetcher failing(nullptr, 1, new FailingFactory());
  EXPECT_EQ(failing.Post(query_type::kItems, nullptr), -1);
  EXPECT_EQ(failing.QueueSize(), 0u);

  TestDispetcher dispatcher(nullptr);
  EXPECT_EQ(dispatcher.Post(300, nullptr), 0);
  EXPECT_EQ(dispatcher.Post(0xFFFFFFFFu, nullptr), 0);
  EXPECT_EQ(dispatcher.QueueSize(), 0u);
  EXPECT_EQ(dispatcher.FastListSize(), 0u);
  EXPECT_EQ(dispatcher.Post(6, nullptr), 0);
  EXPECT_EQ(dispatcher.FastListSize(), 1u) << "an unknown type becomes a notice on the fast path";
}

// The exception must not escape DeliverAnswers, and the query must keep the Delivered state it had
// when the host was called.
TEST(DispatcherRounds, AHostThatThrowsTheCommonExceptionDoesNotStopTheHandOver) {
  TestHost host;
  host.hold = true;
  host.onHandOver = [](xBaseQuery*) { throw CommonException(WString(u"host failure")); };
  TestDispetcher dispatcher(&host);
  auto* answer = new PlainQuery(60, abi::kAnswered);
  dispatcher.AddQuery(answer);
  dispatcher.DeliverAnswers();
  EXPECT_EQ(answer->State(), abi::kDelivered);
  // The host holds the query, so the test ends it in the host's place.
  answer->SetState(abi::kDone);
}

// A failed initialisation leaves the dispatcher uninitialised and sends no answer, so the host's
// count stays 0 and the later count of 1 belongs to the second dispatcher alone.
TEST(DispatcherRounds, InitialisationAndEngineNumbering) {
  TestHost host;
  {
    TestDispetcher failing(&host, 1);
    failing.failInit = true;
    failing.Post(query_type::kInit, nullptr);
    failing.Round();
    EXPECT_FALSE(failing.initialised());
    EXPECT_EQ(host.CountOfType(query_type::kInit), 0u) << "a failed initialisation is not answered";
  }
  TestDispetcher dispatcher(&host, 6);
  dispatcher.Post(query_type::kInit, nullptr);
  dispatcher.Round();
  dispatcher.Round();
  EXPECT_TRUE(dispatcher.initialised());
  EXPECT_EQ(host.CountOfType(query_type::kInit), 1u);
  std::vector<int> numbers;
  for (xEngine* e : dispatcher.engines()) numbers.push_back(e->number);
  // Numbers run from 1 to 4 and then start again: six engines give 1, 2, 3, 4, 1, 2, so a number
  // does not identify an engine.
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 1, 2}));
  ASSERT_NE(dispatcher.mainEngine(), nullptr);
  EXPECT_EQ(dispatcher.mainEngine()->freeFlag.load(), 1);
}

// Compares three strengths of cancel on the same queue: signalling engines, emptying the queue but
// sparing running and control-only work, and, with an internal cancel queued, ending everything.
TEST(DispatcherRounds, CancelSignalsBusyEnginesAndAFullCancelEmptiesTheQueue) {
  TestDispetcher dispatcher(nullptr, 2);
  dispatcher.Init();
  xEngine* busy = dispatcher.engines()[0];
  xEngine* idle = dispatcher.engines()[1];
  busy->freeFlag = 0;
  auto* running = new PlainQuery(200, abi::kRunning);
  running->engine = busy;
  auto* waiting = new PlainQuery(200, abi::kWaiting);
  auto* answered = new PlainQuery(60, abi::kAnswered);
  auto* controlOnly = new PlainQuery(201, abi::kControlOnly);
  auto* cancel = new PlainQuery(3, abi::kControlAnswered);  // lets the drain see the running one as a cancel's
  for (auto* q : {static_cast<xBaseQuery*>(running), static_cast<xBaseQuery*>(waiting), static_cast<xBaseQuery*>(answered),
                  static_cast<xBaseQuery*>(controlOnly), static_cast<xBaseQuery*>(cancel)}) {
    dispatcher.AddQuery(q);
  }

  // The second value of sCancel decides whether the queue is emptied as well; with 0 only the
  // engines are signalled.
  dispatcher.CancelAll(sCancel(1, 0));
  EXPECT_TRUE(busy->IsCancelled());
  EXPECT_FALSE(idle->IsCancelled()) << "only busy engines are signalled";
  EXPECT_EQ(waiting->State(), abi::kWaiting) << "a partial cancel leaves the queue alone";

  dispatcher.CancelAll(sCancel(1, 1));
  EXPECT_EQ(running->State(), abi::kRunning);
  EXPECT_EQ(waiting->State(), abi::kDone);
  EXPECT_EQ(answered->State(), abi::kDone);
  EXPECT_EQ(cancel->State(), abi::kDone);
  // Control-only work survives a full cancel here, and so does the running query. Both change once
  // an internal cancel is in the queue.
  EXPECT_EQ(controlOnly->State(), abi::kControlOnly);

  auto* internal = new PlainQuery(4, abi::kControlOnly);
  dispatcher.AddQuery(internal);
  dispatcher.CancelAll(sCancel(1, 1));
  for (xBaseQuery* q : dispatcher.Queued()) EXPECT_EQ(q->State(), abi::kDone) << q->type;
  // Plays the part of the execution thread letting go of its engine. A Done query whose thread
  // still holds it would be set aside by the purge instead of freed.
  running->Finish(busy, abi::kDone);
  dispatcher.PurgeDone();
  EXPECT_EQ(dispatcher.QueueSize(), 0u);
}

// Four checks, one notice: the first sees enough memory, the second sends the notice, and the last
// two find it already sent. Passing true does not send it again.
TEST(DispatcherRounds, TheLowMemoryNoticeGoesOutOnce) {
  TestDispetcher dispatcher(nullptr);
  dispatcher.CheckMemory(false);
  EXPECT_EQ(dispatcher.FastListSize(), 0u) << "enough memory";
  os::OverrideAvailablePageFile(xDispetcher::kLowMemoryBytes - 1);
  dispatcher.CheckMemory(false);
  dispatcher.CheckMemory(false);
  dispatcher.CheckMemory(true);
  // Returns to the real reading, so that the simulated shortage does not reach later tests.
  os::OverrideAvailablePageFile(std::nullopt);
  EXPECT_EQ(dispatcher.FastListSize(), 1u);
}

// A Done query may still be in use by its thread, so the purge moves it from the queue to the
// orphans. It is freed in a later round, after the gate opens and the thread returns.
TEST(DispatcherRounds, QueriesTakenOffTheQueueWhileRunningAreFreedWhenTheirThreadLetsGo) {
  TestHost host;
  TestDispetcher dispatcher(&host, 1);
  dispatcher.Init();
  auto gate = std::make_shared<os::Event>(os::Event::Mode::ManualReset, false);
  const int destroyedBefore = g_destroyed;
  auto* request = new ScriptedRequest([gate](xEngine*) { (void)gate->Wait(os::kInfinite); });
  dispatcher.AddQuery(request);
  dispatcher.StartWaiting();
  ASSERT_EQ(request->State(), abi::kRunning);
  dispatcher.AddQuery(new PlainQuery(4, abi::kControlOnly));
  dispatcher.CancelAll(sCancel(1, 1));  // the internal cancel makes even running work Done
  dispatcher.PurgeDone();
  EXPECT_EQ(dispatcher.QueueSize(), 0u);
  EXPECT_EQ(dispatcher.OrphanCount(), 1u);
  gate->Set();
  EXPECT_TRUE(Eventually([&] {
    dispatcher.Round();
    return dispatcher.OrphanCount() == 0;
  }));
  // The request and the internal cancel. The request's body ends normally, but its query was
  // already Done, so no answer goes to the host.
  EXPECT_EQ(g_destroyed - destroyedBefore, 2);
  EXPECT_EQ(host.CountOfType(200), 0u);
}

}  // namespace
}  // namespace salvor::testing

namespace salvor::testing {
namespace {

// Keeps the latest message text and the number of boxes shown.
struct CapturedBox {
  std::u16string text;
  int count = 0;
};
// Stands in for the message box, so no test waits for a user. The context is the CapturedBox given
// with the hook, and the text is copied because a view need not outlive the call.
void CaptureBox(void* context, std::u16string_view text, std::u16string_view, uint32_t) {
  auto* box = static_cast<CapturedBox*>(context);
  box->text = text;
  ++box->count;
}

// Reports two failures for one query, the first with an engine to give back and the second
// without. No round runs in between, so the query stays in the queue and can be used again.
TEST(DispatcherErrors, AReportEndsTheQueryPostsAnInternalCancelAndTellsTheUser) {
  CapturedBox box;
  os::SetMessageBoxHook(&CaptureBox, &box);
  TestDispetcher dispatcher(nullptr, 1);
  dispatcher.Init();
  xEngine* engine = dispatcher.AcquireEngine();
  ASSERT_NE(engine, nullptr);
  auto* query = new PlainQuery(200, abi::kRunning);
  query->name = WString(u"qItems");
  query->id = 0x1f;
  dispatcher.AddQuery(query);
  ExecutionContext context{query, &dispatcher, engine};

  EXPECT_EQ(dispatcher.ReportException(context, CommonException(WString(u"disk gone"))), -1);
  EXPECT_EQ(query->State(), abi::kDone);
  EXPECT_EQ(engine->freeFlag.load(), 1) << "the engine is given back";
  // The id is printed in hexadecimal without a prefix: 0x1f appears as 1f.
  EXPECT_EQ(box.text, u"An error occured while program execution\nqItems[id=1f]: disk gone");
  const auto queued = dispatcher.Queued();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[1]->type, query_type::kCancelInternal) << "an internal cancel follows";
  EXPECT_EQ(queued[1]->State(), abi::kControlOnly);

  query->SetState(abi::kRunning);
  ExecutionContext withoutEngine{query, &dispatcher, nullptr};
  EXPECT_EQ(dispatcher.ReportStdException(withoutEngine, std::runtime_error("bad block")), -1);
  EXPECT_EQ(query->State(), abi::kDone);
  // Searching from position 0 tests only the beginning, because the error number at the end
  // varies.
  EXPECT_EQ(box.text.rfind(u"An error occured while program execution\nqItems[id=1f]: bad block\nGetLastError = ", 0), 0u)
      << WString(box.text).ToUtf8();
  EXPECT_EQ(box.count, 2);
  // The hook points at a local variable, so it must be removed before the test returns.
  os::SetMessageBoxHook(nullptr, nullptr);
}

}  // namespace
}  // namespace salvor::testing
