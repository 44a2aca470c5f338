// What one round of the dispatcher's main loop costs with many requests queued: each
// round hands the answers of the last round to the host, purges them, starts five more
// requests on five engines and tops the queue up again, so the queue holds the same
// number of waiting requests throughout. A round that costs what it does takes the
// same time whether 1,000 or 100,000 requests wait; the ratios against the 1,000 run,
// printed at the end, show it.
//
//   build/native/bin/bench_queue_rounds
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include "test_dispatcher.h"

namespace salvor {
namespace {

// A request that answers at once: what is measured is the queue's work, not a handler's.
struct Request : xBaseQuery {
  Request() : xBaseQuery(200) {}
  void Execute(xEngine* engine) override { Finish(engine, abi::kAnswered); }
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

constexpr int32_t kEngines = 5;

void BM_RoundWithQueuedRequests(benchmark::State& state) {
  const auto queued = static_cast<uint32_t>(state.range(0));
  testing::TestHost host;  // sets each answer Done
  testing::TestDispetcher dispatcher(&host, kEngines);
  dispatcher.Init();
  for (uint32_t i = 0; i < queued; ++i) dispatcher.AddQuery(new Request());
  for (auto _ : state) {
    dispatcher.Round();
    // The requests that left are replaced, so every round sees as many waiting.
    for (size_t n = dispatcher.QueueSize(); n < queued + kEngines; ++n) dispatcher.AddQuery(new Request());
  }
  state.counters["queued"] = static_cast<double>(queued);
}
BENCHMARK(BM_RoundWithQueuedRequests)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The console report, then each run's time per round against the first run's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) perRound_[run.counters.at("queued").value] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (perRound_.empty()) return;
    const auto& [baseQueued, baseTime] = *perRound_.begin();
    for (const auto& [queued, time] : perRound_) {
      std::printf("round with %8.0f queued: %9.1f us, %5.2f x the round with %.0f queued\n", queued, time,
                  time / baseTime, baseQueued);
    }
  }

 private:
  std::map<double, double> perRound_;
};

}  // namespace
}  // namespace salvor

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  salvor::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
