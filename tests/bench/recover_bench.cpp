// Recovery throughput: a scripted source of many small files and one of a few large
// files recovered through the recover query's run, next to a plain copy loop writing the
// same bytes in the same run. The figure is the ratio (plug-in time / copy-loop time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/module.h"
#include "queries/base_query.h"
#include "records/s_obj_id.h"
#include "source/bak_engine.h"
#include "source/dll_connector.h"
#include "source/recover_run.h"
#include "tree/bak_hierarchy.h"
#include "tree/tree.h"

namespace salvor {
namespace {
namespace fs = std::filesystem;

class FinishedQuery : public xBaseQuery {
 public:
  FinishedQuery() : xBaseQuery(19) {}
  void Finish(xEngine*, int32_t) override {}
  void Destroy(bool) override {}
};

fs::path ScriptedEngine() {
  return fs::path(os::ExecutablePath()).parent_path().parent_path() / "engines" / "scripted" /
         (fs::path::preferred_separator == L'\\' ? "kqdemo.dll" : "libkqdemo.so");
}

void CopyLoop(const fs::path& dir, uint32_t files, uint64_t size) {
  fs::create_directories(dir);
  std::vector<char> chunk(64 * 1024, 0);
  for (uint32_t i = 0; i < files; ++i) {
    std::ofstream out(dir / ("f" + std::to_string(i)), std::ios::binary);
    for (uint64_t left = size; left > 0;) {
      const uint64_t n = std::min<uint64_t>(left, chunk.size());
      out.write(chunk.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
}

void Recover(benchmark::State& state) {
  const auto files = static_cast<uint32_t>(state.range(0));
  const auto size = static_cast<uint64_t>(state.range(1));
  const fs::path work = fs::temp_directory_path() / ("salvor-recover-bench-" + std::to_string(files));
  fs::remove_all(work);
  fs::create_directories(work / "out");
  std::string scenario = "result 1\nelement type=1 id=1 name=\"V\"\n";
  for (uint32_t i = 0; i < files; ++i)
    scenario += "element type=4 id=" + std::to_string(i + 2) + " parent=0 volume=1 size=" + std::to_string(size) +
                " name=\"f" + std::to_string(i) + "\"\n";
  std::ofstream(work / "source.scn") << scenario;

  const os::ModuleHandle engineModule = os::LoadModuleFromPath(ScriptedEngine().u16string());
  xDllConnector connector;
  connector.Load(WString());
  xBakHierarchy hierarchy(CreateTreeRoot(connector.kind));
  xBakEngine engine(&connector, true, 0);
  engine.hierarchy = &hierarchy;
  engine.SetSource(WString((work / "source.scn").u16string()));
  engine.RunParse();

  double pluginSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    FinishedQuery query;
    sRecover record;
    record.fname = WString((work / "out").u16string());
    record.objects = {sObjID(kTopLayerMarker)};
    struct {
      uint32_t folders = 0, files = 0;
    } counts;
    const auto t0 = std::chrono::steady_clock::now();
    RunRecovery(query, record, counts.folders, counts.files, &engine, true);
    const auto t1 = std::chrono::steady_clock::now();
    CopyLoop(work / "copy", files, size);
    const auto t2 = std::chrono::steady_clock::now();
    pluginSeconds += std::chrono::duration<double>(t1 - t0).count();
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
    if (counts.files != files) state.SkipWithError("not every file was recovered");
    fs::remove_all(work / "out");
    fs::remove_all(work / "copy");
    fs::create_directories(work / "out");
  }
  const double bytes = static_cast<double>(files) * static_cast<double>(size) * static_cast<double>(state.iterations());
  state.counters["files_per_s"] = static_cast<double>(files) * static_cast<double>(state.iterations()) / pluginSeconds;
  state.counters["MB_per_s"] = bytes / 1e6 / pluginSeconds;
  state.counters["copy_MB_per_s"] = bytes / 1e6 / copySeconds;
  state.counters["ratio_plugin_to_copy"] = pluginSeconds / copySeconds;
  fs::remove_all(work);
  os::UnloadModule(engineModule);
}

BENCHMARK(Recover)->Args({20000, 512})->Args({4, 256ll << 20})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace salvor

BENCHMARK_MAIN();
