// The dispatcher's hand-over: how many Answered queries per second reach the host by the
// fast delivery path and by the main loop, and how long a request takes from its post
// to its answer at the host callback, idle and while notices stream in. The main loop's
// pacing (10 ms a round, 100 ms more when the queue is empty) is the system's: these
// figures show what it costs.
//
//   build/native/bin/bench_dispatcher
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "abi/query_types.h"
#include "dispatcher/dispetcher.h"
#include "platform/sync.h"
#include "queries/standard_factory.h"
#include "records/s_notify.h"
#include "queries/engine.h"

namespace salvor {
namespace {

using Clock = std::chrono::steady_clock;

// The host: counts hand-overs, notes when the last request answer arrived, sets Done.
struct BenchHost {
  std::atomic<uint64_t> handOvers{0};
  std::atomic<uint64_t> requestAnswers{0};
  std::atomic<int64_t> lastRequestAnswerNs{0};
};
BenchHost g_host;

void SALVOR_CDECL OnQuery(uint32_t, void* query) {
  auto* q = static_cast<xBaseQuery*>(query);
  if (q->type == query_type::kBubleClick) {
    g_host.lastRequestAnswerNs = Clock::now().time_since_epoch().count();
    ++g_host.requestAnswers;
  }
  ++g_host.handOvers;
  q->SetState(abi::kDone);
}

// An answer that goes through the normal queue (priority 2), as the tree answers do.
struct Answer : xBaseQuery {
  Answer() : xBaseQuery(24) { SetState(abi::kAnswered); }
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

// The dispatcher with five plain engines, as many as a source opening gives it: what is
// measured is the dispatcher's own pace, not a parse engine's.
class BenchDispetcher : public xDispetcher {
 public:
  BenchDispetcher() : xDispetcher(new StandardFactory(), &OnQuery, 0) { maxRunning_ = 5; }
  int32_t InitDispetcher(void*, bool) override {
    std::lock_guard guard(engineLock_);
    while (static_cast<int32_t>(engines_.size()) < maxRunning_) engines_.push_back(new xEngine());
    if (mainEngine_.load() == nullptr) mainEngine_.store(new xEngine());
    return 0;
  }
};

struct Running {
  Running() {
    dispatcher.Start();
    const uint64_t before = g_host.handOvers;
    dispatcher.Post(query_type::kInit, nullptr);  // engines
    while (g_host.handOvers == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Running() { dispatcher.Close(); }
  BenchDispetcher dispatcher;
};

void WaitForHandOvers(uint64_t target) {
  while (g_host.handOvers.load() < target) std::this_thread::yield();
}

void BM_NoticesByTheFastPath(benchmark::State& state) {
  Running running;
  const sNotify notice(WString(u"n"), 1, 3);
  const int64_t batch = state.range(0);
  for (auto _ : state) {
    const uint64_t target = g_host.handOvers + static_cast<uint64_t>(batch);
    for (int64_t i = 0; i < batch; ++i) running.dispatcher.Post(query_type::kNotify, &notice);
    WaitForHandOvers(target);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_NoticesByTheFastPath)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnswersByTheMainLoop(benchmark::State& state) {
  Running running;
  const int64_t batch = state.range(0);
  for (auto _ : state) {
    const uint64_t target = g_host.handOvers + static_cast<uint64_t>(batch);
    for (int64_t i = 0; i < batch; ++i) running.dispatcher.AddQuery(new Answer());
    WaitForHandOvers(target);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_AnswersByTheMainLoop)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// From PostQuery of a request to its answer at the callback, for requests posted at
// spread-out moments. `load` > 0: a thread posts that many notices per millisecond
// meanwhile.
void BM_RequestLatency(benchmark::State& state) {
  Running running;
  const int64_t load = state.range(0);
  std::atomic<bool> stop{false};
  std::thread background([&] {
    const sNotify notice(WString(u"load"), 1, 3);
    while (!stop && load > 0) {
      for (int64_t i = 0; i < load; ++i) running.dispatcher.Post(query_type::kNotify, &notice);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int iteration = 0;
  for (auto _ : state) {
    // Requests arrive at any point of the loop's round, not right after an answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(iteration++ * 37 % 113));
    const uint64_t target = g_host.requestAnswers + 1;
    const auto start = Clock::now();
    running.dispatcher.Post(query_type::kBubleClick, nullptr);
    while (g_host.requestAnswers.load() < target) std::this_thread::yield();
    const int64_t end = g_host.lastRequestAnswerNs.load();
    state.SetIterationTime(static_cast<double>(end - start.time_since_epoch().count()) * 1e-9);
  }
  stop = true;
  background.join();
}
BENCHMARK(BM_RequestLatency)->Arg(0)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace salvor

BENCHMARK_MAIN();
