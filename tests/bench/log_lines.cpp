// Normal log lines per second on the local disk, with the system's flush at every 20th
// line: what logging costs a recovery of many files.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "support/xglobal.h"

namespace {

void NormalLogLines(benchmark::State& state) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "salvor-bench-log_lines.log";
  salvor::xGlobal::InitUpdater(salvor::WString(path.u16string()), nullptr, nullptr, 0);
  uint32_t n = 0;
  for (auto _ : state) salvor::xGlobal::WriteFormat(u"Saving file %u -> Documents\\report.doc", n++);
  salvor::xGlobal::DeinitUpdater();
  state.SetItemsProcessed(state.iterations());
  std::error_code ec;
  std::filesystem::remove(path, ec);
}
BENCHMARK(NormalLogLines)->UseRealTime();

void ErrorLogLines(benchmark::State& state) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "salvor-bench-error_lines.log";
  salvor::xGlobal::InitUpdater(salvor::WString(path.u16string()), nullptr, nullptr, 0);
  uint32_t n = 0;
  for (auto _ : state) salvor::xGlobal::WriteErrorFormat(u"Unable to save file %u", n++);
  salvor::xGlobal::DeinitUpdater();
  state.SetItemsProcessed(state.iterations());
  std::error_code ec;
  std::filesystem::remove(path, ec);
}
BENCHMARK(ErrorLogLines)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
