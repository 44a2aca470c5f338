// Recovery throughput and where its time goes.
//
// Recover/<files>/<size>: a scripted source recovered through the recover query's run on a
// silent engine with the log open and the command-line progress callback installed (the
// way FileRecover runs it), next to a plain copy loop writing the same bytes in the same
// run. The figure is the ratio (recovery time / copy-loop time). The engine's saves are
// timed inside the run through a timing wrapper around SaveUGFile, the log's writes and
// flushes through a timing wrapper around the log file; the fixed waits are the time from
// the last save's return to the end of the run. The plug-in's other per-file steps
// (free-space calls, progress reports) and the log lines are then replayed alone, as many
// as the run made, to split the rest of the plug-in's share.
//
// RecoverQuery/<files>: the interactive road, a host (the host kit) that opens the source
// through PostQuery, answers the orphaned-folder question and posts the recover query;
// timed from the post to the closing form, with a progress query handed to the host for
// every file.
//
// SalvorRecover/files:<n>/hash:<0|1>: the `salvor` command (hash:0 with --no-hash, so
// the two runs side by side give the cost of the report's SHA-256) on a scripted source of that many files and
// on one of a single file (its fixed cost: start-up, the waits, shut-down). The engine
// times its own saves inside the run (SALVOR_SCRIPTED_SAVE_TIMES); the same saves called
// directly into a fresh directory are shown beside them. The share of the engine and of
// the plug-in are taken over the per-file part (the difference between the two runs);
// its cost per file at 5,000 and at 20,000 files shows whether it is linear.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "abi/query_types.h"
#include "base/wformat.h"
#include "kit/plugin_host.h"
#include "kit/query_records.h"
#include "platform/file.h"
#include "platform/module.h"
#include "queries/base_query.h"
#include "records/s_init.h"
#include "records/s_obj_id.h"
#include "records/s_recover.h"
#include "records/s_user_form.h"
#include "source/bak_engine.h"
#include "source/dll_connector.h"
#include "source/recover_run.h"
#include "support/log_file.h"
#include "support/xglobal.h"
#include "tree/bak_hierarchy.h"
#include "tree/progress.h"
#include "tree/tree.h"

namespace salvor {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

class FinishedQuery : public xBaseQuery {
 public:
  FinishedQuery() : xBaseQuery(19) {}
  void Finish(xEngine*, int32_t) override {}
  void Destroy(bool) override {}
};

fs::path BuildFolder() { return fs::path(os::ExecutablePath()).parent_path().parent_path(); }
fs::path ScriptedEngine() { return BuildFolder() / "engines" / "scripted" / "libkqdemo.so"; }

// The engine's saves, timed from inside the run.
struct SaveTimer {
  SaveUGFileFn real = nullptr;
  double seconds = 0;
  uint32_t calls = 0;
  Clock::time_point firstCall, lastReturn;
};
SaveTimer g_saves;

int32_t SALVOR_CDECL TimedSave(const char16_t* source, UGElement* element, const char16_t* directory,
                               const uint8_t* cancel) {
  const auto t0 = Clock::now();
  if (g_saves.calls++ == 0) g_saves.firstCall = t0;
  const int32_t r = g_saves.real(source, element, directory, cancel);
  g_saves.lastReturn = Clock::now();
  g_saves.seconds += Seconds(t0, g_saves.lastReturn);
  return r;
}

// The log's writes and flushes, timed from inside the run.
struct LogTimes {
  double write = 0, flush = 0;
  uint64_t flushes = 0;
};
LogTimes g_log;

class TimedLogFile final : public LogFile {
 public:
  explicit TimedLogFile(std::unique_ptr<LogFile> real) : real_(std::move(real)) {}
  bool Write(const void* data, uint32_t bytes) override {
    const auto t0 = Clock::now();
    const bool ok = real_->Write(data, bytes);
    g_log.write += Seconds(t0, Clock::now());
    return ok;
  }
  bool Flush() override {
    const auto t0 = Clock::now();
    const bool ok = real_->Flush();
    g_log.flush += Seconds(t0, Clock::now());
    ++g_log.flushes;
    return ok;
  }
  uint64_t Size() override { return real_->Size(); }
  uint32_t LastError() const override { return real_->LastError(); }

 private:
  std::unique_ptr<LogFile> real_;
};

std::unique_ptr<LogFile> OpenTimedLog(const WString& path, LogOpenMode mode, uint32_t* error) {
  std::unique_ptr<LogFile> real = OpenSystemLogFile(path, mode, error);
  return real ? std::make_unique<TimedLogFile>(std::move(real)) : nullptr;
}

uint32_t g_progressCalls = 0;
void SALVOR_CDECL CountProgress(const char16_t*, uint32_t) { ++g_progressCalls; }
void SALVOR_CDECL IgnoreText(const char16_t*) {}

std::string FileName(uint32_t i) { return "f" + std::to_string(i); }

fs::path WriteScenario(const fs::path& work, uint32_t files, uint64_t size) {
  std::string scenario = "result 1\nelement type=1 id=1 name=\"V\"\n";
  for (uint32_t i = 0; i < files; ++i)
    scenario += "element type=4 id=" + std::to_string(i + 2) + " parent=0 volume=1 size=" + std::to_string(size) +
                " name=\"" + FileName(i) + "\"\n";
  const fs::path path = work / ("source-" + std::to_string(files) + ".scn");
  std::ofstream(path) << scenario;
  return path;
}

void CopyLoop(const fs::path& dir, uint32_t files, uint64_t size) {
  fs::create_directories(dir);
  std::vector<char> chunk(64 * 1024, 0);
  for (uint32_t i = 0; i < files; ++i) {
    std::ofstream out(dir / FileName(i), std::ios::binary);
    for (uint64_t left = size; left > 0;) {
      const uint64_t n = std::min<uint64_t>(left, chunk.size());
      out.write(chunk.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
}

uint64_t LogLines(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  uint64_t lines = 0;
  char16_t unit = 0;
  while (in.read(reinterpret_cast<char*>(&unit), sizeof unit))
    if (unit == u'\n') ++lines;
  return lines;
}

// The parsed source and an engine on it, as the command-line initialisation makes them.
struct ParsedSource {
  os::ModuleHandle module = nullptr;
  xDllConnector connector;
  std::unique_ptr<xBakHierarchy> hierarchy;
  std::unique_ptr<xBakEngine> engine;
  double parseSeconds = 0;

  explicit ParsedSource(const fs::path& scenario) : module(os::LoadModuleFromPath(ScriptedEngine().u16string())) {
    connector.Load(WString());
    hierarchy = std::make_unique<xBakHierarchy>(CreateTreeRoot(connector.kind));
    engine = std::make_unique<xBakEngine>(&connector, true, 0);
    engine->hierarchy = hierarchy.get();
    engine->SetSource(WString(scenario.u16string()));
    const auto t0 = Clock::now();
    engine->RunParse();
    parseSeconds = Seconds(t0, Clock::now());
  }
  ~ParsedSource() {
    engine.reset();
    hierarchy.reset();
    os::UnloadModule(module);
  }
};

// The plug-in's per-file steps alone, `files` times each, into a log of their own.
struct PerFileSteps {
  double log = 0, freeSpace = 0, progress = 0;
};
PerFileSteps ReplayPerFileSteps(const fs::path& work, const fs::path& outDir, uint32_t files) {
  PerFileSteps t;
  xGlobal::InitUpdater(WString((work / "replay.log").u16string()), &IgnoreText, &CountProgress, 0);
  auto t0 = Clock::now();
  for (uint32_t i = 0; i < files; ++i) {
    const WString name(std::u16string_view(fs::path(FileName(i)).u16string()));
    xGlobal::Write(u"Before lock");
    xGlobal::Write(u"After lock");
    xGlobal::WriteFormat(u"Structure for recover was initted. Start recovering the file -> %s", name);
    xGlobal::Write(u"Recovering file finished");
  }
  auto t1 = Clock::now();
  t.log = Seconds(t0, t1);
  const std::u16string dir = outDir.u16string();
  uint64_t sink = 0;
  for (uint32_t i = 0; i < files; ++i) sink += os::FreeSpace(dir).value_or(0);
  benchmark::DoNotOptimize(sink);
  auto t2 = Clock::now();
  t.freeSpace = Seconds(t1, t2);
  for (uint32_t i = 0; i < files; ++i) {
    const WString name(std::u16string_view(fs::path(FileName(i)).u16string()));
    const uint32_t percent = static_cast<uint32_t>(uint64_t{i} * 100 / files);
    ReportProgress(WFormat(u"Saving file: %s... (%u%%) ", name, percent), percent);
  }
  t.progress = Seconds(t2, Clock::now());
  xGlobal::DeinitUpdater();
  return t;
}

void Recover(benchmark::State& state) {
  const auto files = static_cast<uint32_t>(state.range(0));
  const auto size = static_cast<uint64_t>(state.range(1));
  const fs::path work = fs::temp_directory_path() / ("salvor-recover-bench-" + std::to_string(files));
  fs::remove_all(work);
  fs::create_directories(work / "out");
  ParsedSource parsed(WriteScenario(work, files, size));
  g_saves.real = parsed.connector.SaveUGFile;
  parsed.connector.SaveUGFile = &TimedSave;
  // Before the runs: the large files' write-back would otherwise slow these steps.
  const PerFileSteps steps = ReplayPerFileSteps(work, work / "out", files);

  double recoverySeconds = 0, copySeconds = 0, saveSeconds = 0, waitSeconds = 0, logLines = 0;
  LogTimes logTimes;
  for (auto _ : state) {
    FinishedQuery query;
    sRecover record;
    record.fname = WString((work / "out").u16string());
    record.objects = {sObjID(kTopLayerMarker)};
    uint32_t folders = 0, recovered = 0;
    const fs::path log = work / "recover.log";
    fs::remove(log);
    const LogFileOpener systemOpener = SetLogFileOpener(&OpenTimedLog);
    xGlobal::InitUpdater(WString(log.u16string()), &IgnoreText, &CountProgress, 0);
    g_saves.calls = 0;
    g_saves.seconds = 0;
    g_log = LogTimes{};
    const auto t0 = Clock::now();
    RunRecovery(query, record, folders, recovered, parsed.engine.get(), true);
    const auto t1 = Clock::now();
    logTimes.write += g_log.write;
    logTimes.flush += g_log.flush;
    logTimes.flushes += g_log.flushes;
    xGlobal::DeinitUpdater();
    SetLogFileOpener(systemOpener);
    // Removed before the copy loop runs, so that it does not wait on their write-back.
    fs::remove_all(work / "out");
    const auto t2 = Clock::now();
    CopyLoop(work / "copy", files, size);
    const auto t3 = Clock::now();
    recoverySeconds += Seconds(t0, t1);
    copySeconds += Seconds(t2, t3);
    saveSeconds += g_saves.seconds;
    waitSeconds += Seconds(g_saves.lastReturn, t1);
    logLines += static_cast<double>(LogLines(log));
    if (recovered != files || g_saves.calls != files) state.SkipWithError("not every file was recovered");
    fs::remove_all(work / "copy");
    fs::create_directories(work / "out");
  }
  const double runs = static_cast<double>(state.iterations());
  const double bytes = static_cast<double>(files) * static_cast<double>(size) * runs;
  const double pluginSeconds = (recoverySeconds - saveSeconds - waitSeconds) / runs;
  auto& c = state.counters;
  c["files_per_s"] = static_cast<double>(files) * runs / recoverySeconds;
  c["MB_per_s"] = bytes / 1e6 / recoverySeconds;
  c["copy_MB_per_s"] = bytes / 1e6 / copySeconds;
  c["ratio_to_copy"] = recoverySeconds / copySeconds;
  c["ratio_to_copy_without_waits"] = (recoverySeconds - waitSeconds) / copySeconds;
  c["parse_s"] = parsed.parseSeconds;
  c["engine_saves_s"] = saveSeconds / runs;
  c["fixed_waits_s"] = waitSeconds / runs;
  c["plugin_s"] = pluginSeconds;
  c["plugin_us_per_file"] = pluginSeconds * 1e6 / files;
  c["log_lines"] = logLines / runs;
  c["log_flushes"] = static_cast<double>(logTimes.flushes) / runs;
  c["log_write_s"] = logTimes.write / runs;
  c["log_flush_s"] = logTimes.flush / runs;
  c["replay_log_s"] = steps.log;
  c["replay_free_space_s"] = steps.freeSpace;
  c["replay_progress_s"] = steps.progress;
  // Formatting, locks, the tree walk, paths, the element: what no step above holds.
  c["plugin_rest_s"] = pluginSeconds - (logTimes.write + logTimes.flush) / runs - steps.freeSpace - steps.progress;
  fs::remove_all(work);
}

BENCHMARK(Recover)->Args({20000, 512})->Args({4, 256ll << 20})->Iterations(3)->Unit(benchmark::kMillisecond);

bool FormStartsWith(const kit::QuerySnapshot& q, std::u16string_view text) {
  const auto* form = std::any_cast<kit::UserForm>(&q.record);
  return form != nullptr && !form->controls.empty() && form->controls[0].text.starts_with(text);
}

void RecoverQuery(benchmark::State& state) {
  const auto files = static_cast<uint32_t>(state.range(0));
  const fs::path work = fs::temp_directory_path() / "salvor-query-bench";
  fs::remove_all(work);
  fs::create_directories(work / "out");
  const fs::path scenario = WriteScenario(work, files, 512);
  kit::PluginHost host;
  if (!host.LoadEngine(ScriptedEngine().u16string()) ||
      !host.LoadPlugin((BuildFolder() / "bin" / SALVOR_PLUGIN_FILE).u16string())) {
    state.SkipWithError("cannot load the plug-in");
    return;
  }
  kit::InstallRecordDecoders(host);
  host.DllInitialize(work.u16string());
  host.Register();
  // Answered in the callback: a waiting host that looked over every query received
  // would cost more than the plug-in it measures.
  std::atomic<bool> asked{false}, recovered{false};
  host.SetResponder(37, [&](void*, const kit::QuerySnapshot& q) {
    if (FormStartsWith(q, u"Do you want to search")) asked = true;
    if (FormStartsWith(q, u"Recovered ")) recovered = true;
    return kit::PluginHost::Disposition::SetDone;
  });
  auto waitFor = [](const std::atomic<bool>& flag) {
    for (int i = 0; i < 600000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
    return flag.load();
  };
  sInit init;
  init.fname = WString(scenario.u16string());
  host.Post(query_type::kInit, &init);
  if (!waitFor(asked)) state.SkipWithError("no orphaned-folder question");
  host.Post(query_type::kSearchOrphaned, nullptr);
  const bool parsed = host.WaitUntil(
      [](const std::vector<kit::QuerySnapshot>& all) {
        for (const kit::QuerySnapshot& q : all)
          if (q.name == u"qParseCompleate") return true;
        return false;
      },
      60000);
  if (!parsed) state.SkipWithError("the parse did not end");
  double seconds = 0;
  for (auto _ : state) {
    recovered = false;
    sRecover record;
    record.fname = WString((work / "out").u16string());
    record.objects = {sObjID(kTopLayerMarker)};
    const auto t0 = Clock::now();
    host.Post(query_type::kRecover, &record);
    if (!waitFor(recovered)) state.SkipWithError("no closing form");
    seconds += Seconds(t0, Clock::now());
    fs::remove_all(work / "out");
    fs::create_directories(work / "out");
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["files_per_s"] = static_cast<double>(files) * runs / seconds;
  state.counters["progress_queries"] = static_cast<double>(host.CountOfType(query_type::kProgressEx));
  host.Unregister();
  fs::remove_all(work);
  // The source's log, beside the plug-in where the host put no other.
  const std::string logEnd = "_dspch_{" + scenario.filename().string() + "}_unicode.log";
  for (const fs::directory_entry& entry : fs::directory_iterator(BuildFolder() / "bin"))
    if (entry.path().filename().string().ends_with(logEnd)) fs::remove(entry.path());
}

BENCHMARK(RecoverQuery)->Arg(5000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One `salvor recover` run; the engine's own save times go to `saveTimes`.
struct SalvorRun {
  double seconds = -1;     // negative: the run failed
  double cpuSeconds = 0;   // user and system time of the command
  double saveSeconds = 0;  // inside the run, timed by the engine
  uint64_t saves = 0;
};

// The processor time of the ended child processes so far.
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
SalvorRun RunSalvor(const fs::path& scenario, const fs::path& out, const fs::path& log, const fs::path& saveTimes,
                    bool hash) {
  fs::remove_all(out);
  fs::create_directories(out);
  fs::remove(saveTimes);
  fs::remove(log);  // the command appends to a log it is given
  // Its run folder inside the bench's own, so that it goes with it.
  const fs::path temp = out.parent_path() / "temp";
  fs::create_directories(temp);
  const std::string command = "TMPDIR=\"" + temp.string() + "\" SALVOR_SCRIPTED_SAVE_TIMES=\"" + saveTimes.string() + "\" \"" +
                              (BuildFolder() / "bin" / "salvor").string() + "\" recover \"" + scenario.string() +
                              "\" \"" + out.string() + "\" --engine \"" + ScriptedEngine().string() + "\" --log \"" +
                              log.string() + "\"" + (hash ? "" : " --no-hash") + " >/dev/null 2>&1";
  SalvorRun run;
  const double cpu0 = ChildrenCpuSeconds();
  const auto t0 = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = Seconds(t0, Clock::now());
  run.cpuSeconds = ChildrenCpuSeconds() - cpu0;
  std::ifstream times(saveTimes);
  std::string saves, rest;
  if (status != 0 || !std::getline(times, saves, ' ') || !std::getline(times, rest) || !saves.starts_with("saves=") ||
      !rest.starts_with("seconds="))
    return run;
  run.seconds = seconds;
  run.saves = std::stoull(saves.substr(6));
  run.saveSeconds = std::stod(rest.substr(8));
  return run;
}

// The parse of the source in this process, and the engine's saves of the same files
// called directly into a fresh directory.
struct EngineTimes {
  double parse = 0, saves = 0;
};
EngineTimes EngineAlone(const fs::path& scenario, const fs::path& out, uint32_t files, uint64_t size) {
  ParsedSource parsed(scenario);
  fs::remove_all(out);
  fs::create_directories(out);
  const std::u16string source = scenario.u16string();
  const std::u16string dir = u"\\\\?\\" + out.u16string() + u"\\";
  const uint8_t cancel = 0;
  const auto t0 = Clock::now();
  for (uint32_t i = 0; i < files; ++i) {
    const std::u16string name = fs::path(FileName(i)).u16string();
    UGElement e{};
    e.name = name.c_str();
    e.size = size;
    parsed.connector.SaveUGFile(source.c_str(), &e, dir.c_str(), &cancel);
  }
  return {parsed.parseSeconds, Seconds(t0, Clock::now())};
}

void SalvorRecover(benchmark::State& state) {
  const auto files = static_cast<uint32_t>(state.range(0));
  const bool hash = state.range(1) != 0;  // the report's SHA-256 of every file, or --no-hash
  constexpr uint64_t kSize = 512;
  const fs::path work = fs::temp_directory_path() / "salvor-cli-bench";
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path many = WriteScenario(work, files, kSize), one = WriteScenario(work, 1, kSize);
  const fs::path times = work / "save-times.txt";
  double manySeconds = 0, oneSeconds = 0, parseSeconds = 0, saveSeconds = 0, oneSaveSeconds = 0, aloneSeconds = 0;
  double logLines = 0, manyCpu = 0, oneCpu = 0;
  for (auto _ : state) {
    const SalvorRun a = RunSalvor(many, work / "out", work / "many.log", times, hash);
    const SalvorRun b = RunSalvor(one, work / "out", work / "one.log", times, hash);
    const EngineTimes e = EngineAlone(many, work / "out", files, kSize);
    if (a.seconds < 0 || b.seconds < 0 || a.saves != files || b.saves != 1) {
      state.SkipWithError("salvor recover failed or did not save every file");
      break;
    }
    manySeconds += a.seconds;
    oneSeconds += b.seconds;
    manyCpu += a.cpuSeconds;
    oneCpu += b.cpuSeconds;
    saveSeconds += a.saveSeconds;
    oneSaveSeconds += b.saveSeconds;
    parseSeconds += e.parse;
    aloneSeconds += e.saves;
    logLines += static_cast<double>(LogLines(work / "many.log"));
  }
  const double runs = static_cast<double>(state.iterations());
  // The run's cost of its files: the parse (engine and tree building) and the recovery.
  const double perFilePart = (manySeconds - oneSeconds) / runs;
  const double recoveryPart = perFilePart - parseSeconds / runs;
  const double saves = (saveSeconds - oneSaveSeconds) / runs;
  auto& c = state.counters;
  c["files_per_s"] = static_cast<double>(files) * runs / manySeconds;
  c["run_s"] = manySeconds / runs;
  c["one_file_run_s"] = oneSeconds / runs;
  c["per_file_us"] = perFilePart * 1e6 / files;
  // Processor time is not held up by the disk: the steadier sign of a cost that grows
  // faster than the files.
  c["cpu_per_file_us"] = (manyCpu - oneCpu) / runs * 1e6 / files;
  c["parse_s"] = parseSeconds / runs;
  c["engine_saves_s"] = saveSeconds / runs;
  c["engine_saves_alone_s"] = aloneSeconds / runs;
  c["plugin_recovery_s"] = recoveryPart - saves;
  c["engine_share_of_recovery"] = saves / recoveryPart;
  c["plugin_share_of_recovery"] = (recoveryPart - saves) / recoveryPart;
  c["log_lines"] = logLines / runs;
  fs::remove_all(work);
}

BENCHMARK(SalvorRecover)
    ->ArgNames({"files", "hash"})
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace salvor

BENCHMARK_MAIN();
