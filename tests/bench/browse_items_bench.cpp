// The items of one folder: the time from posting type 20 to the last item answer reaching
// the host, for a folder of 10 000 files and one of 100, in a tree of about 1 000 000
// nodes and in a small one (the per-item cost must not grow with the tree). The
// dispatcher starts at most maxRunning requests per 10 ms round, which bounds 10 000
// items from below at about 20 s; the ratio to that bound is printed, with the time to
// the first answer, the pace after it and the processor time per item.
//
// The pace is analysed from the hand-overs themselves: item answers handed to the host
// in one round arrive together, so the gaps between those bursts are the rounds. The
// program prints how many items each round handed over, how long a round took, and how
// long an answer waited between its query's end and its hand-over.
//
// A program to run: build/native/bin/bench_browse_items [total nodes of the big tree]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../integration/handlers/browse_session.h"
#include "abi/query_types.h"
#include "dispatcher/host_callback.h"
#include "dispatcher/plugin_state.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "tree/tree.h"

namespace salvor::browsesession {
namespace {

constexpr uint64_t kAllBits = ~0ull;
constexpr int kBigFolder = 10000;
constexpr int kSmallFolder = 100;
constexpr int kFillerFolderFiles = 1000;

std::filesystem::path ScriptedEngine() {
  const std::filesystem::path bin = std::filesystem::path(os::ExecutablePath()).parent_path();
  return bin.parent_path() / "engines" / "scripted" / "libkqdemo.so";
}

// One volume; folder "big" with 10 000 files, "small" with 100, and folders of 1 000
// files until the tree holds `totalNodes`.
std::filesystem::path WriteScenario(const std::filesystem::path& dir, long totalNodes) {
  const std::filesystem::path file = dir / ("browse-" + std::to_string(totalNodes) + ".scn");
  std::ofstream out(file, std::ios::binary);
  out << "result 1\nelement type=1 id=1 name=\"C:\"\n";
  long id = 2, nodes = 1;
  auto folder = [&](const std::string& name, int files) {
    const long folderId = id++;
    out << "element type=2 id=" << folderId << " parent=0 volume=1 name=\"" << name << "\"\n";
    for (int i = 0; i < files; ++i)
      out << "element type=4 id=" << id++ << " parent=" << folderId << " volume=1 size=1 name=\"f" << i << ".txt\"\n";
    nodes += 1 + files;
  };
  folder("big", kBigFolder);
  folder("small", kSmallFolder);
  for (int n = 0; nodes < totalNodes; ++n) folder("filler" + std::to_string(n), kFillerFolderFiles);
  return file;
}

// When each item answer reached the host, and how long after its query had ended.
struct HandOver {
  std::chrono::steady_clock::time_point at;
  uint32_t waitedMs;  // tick of the hand-over minus the tick of the query's end
};
std::mutex g_handOversLock;
std::vector<HandOver> g_handOvers;

void SALVOR_CDECL TimingCallback(uint32_t cookie, void* raw) {
  const auto* query = static_cast<const xBaseQuery*>(raw);
  if (query->type == query_type::kItem) {
    const uint32_t waited = os::TickCount() - query->stamp.load();
    std::lock_guard hold(g_handOversLock);
    g_handOvers.push_back(HandOver{std::chrono::steady_clock::now(), waited});
  }
  Host::Callback(cookie, raw);
}

// Answers handed over within 2 ms of each other came in one round.
void PrintPace(const char* label) {
  std::lock_guard hold(g_handOversLock);
  if (g_handOvers.empty()) return;
  std::vector<size_t> perRound{1};
  std::vector<double> gapsMs;
  for (size_t i = 1; i < g_handOvers.size(); ++i) {
    const double gap = std::chrono::duration<double, std::milli>(g_handOvers[i].at - g_handOvers[i - 1].at).count();
    if (gap < 2.0) {
      ++perRound.back();
    } else {
      perRound.push_back(1);
      gapsMs.push_back(gap);
    }
  }
  std::map<size_t, size_t> sizes;
  for (size_t n : perRound) ++sizes[n];
  // The rounds of the first and the last tenth: the queue still holds most of the
  // folder's item requests at the start and few at the end.
  const size_t tenth = gapsMs.size() / 10;
  double firstTenth = 0, lastTenth = 0;
  for (size_t i = 0; i < tenth; ++i) {
    firstTenth += gapsMs[i];
    lastTenth += gapsMs[gapsMs.size() - 1 - i];
  }
  std::sort(gapsMs.begin(), gapsMs.end());
  double gapSum = 0;
  for (double g : gapsMs) gapSum += g;
  size_t longGaps = 0;  // a round without hand-over in between
  for (double g : gapsMs) longGaps += g > 15.0;
  std::map<uint32_t, size_t> waits;
  for (const HandOver& h : g_handOvers) ++waits[h.waitedMs / 5 * 5];
  std::printf("    %s: %zu hand-over rounds for %zu items; items per round:", label, perRound.size(), g_handOvers.size());
  for (const auto& [n, count] : sizes) std::printf(" %zux%zu", count, n);
  if (!gapsMs.empty()) {
    std::printf("\n      time between hand-over rounds: mean %.2f ms, median %.2f ms, min %.2f ms, max %.2f ms, %zu above 15 ms",
                gapSum / gapsMs.size(), gapsMs[gapsMs.size() / 2], gapsMs.front(), gapsMs.back(), longGaps);
    if (tenth != 0)
      std::printf("; mean of the first tenth %.2f ms, of the last tenth %.2f ms", firstTenth / tenth, lastTenth / tenth);
  }
  std::printf("\n      wait from a query's end to its hand-over (ms, in steps of 5):");
  for (const auto& [ms, count] : waits) std::printf(" %u-%u:%zu", ms, ms + 4, count);
  std::printf("\n");
}

sObjID FolderId(const xTree& root, const char16_t* name) {
  const xTree& volume = *root.children()[0];
  for (const xTree* child : volume.children()) {
    if (child->name() == name)
      return sObjID(sBaseID(static_cast<uint64_t>(child->id()), kAllBits, 0, 2),
                    sBaseID(static_cast<uint64_t>(volume.id()), kAllBits, 0, 0));
  }
  std::fprintf(stderr, "folder missing\n");
  std::exit(1);
}

struct ItemsTiming {
  double seconds;       // from posting type 20 to the last item answer at the host
  double firstSeconds;  // from posting to the first item answer
  double cpuSeconds;    // processor time of the whole process (every thread) meanwhile
};

ItemsTiming TimeItems(Host& host, BrowseDispetcher& dispatcher, const sObjID& folder, size_t files) {
  host.Clear();
  {
    std::lock_guard hold(g_handOversLock);
    g_handOvers.clear();
    g_handOvers.reserve(files);
  }
  const std::clock_t cpuStart = std::clock();
  const auto start = std::chrono::steady_clock::now();
  dispatcher.Post(query_type::kItems, &folder);
  if (!host.WaitForCount(25, files, 600)) {
    std::fprintf(stderr, "items did not arrive\n");
    std::exit(1);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  std::lock_guard hold(g_handOversLock);
  const double firstSeconds = std::chrono::duration<double>(g_handOvers.front().at - start).count();
  return ItemsTiming{seconds, firstSeconds, cpuSeconds};
}

// The first answer waits for the main loop's round (and, when the queue was empty
// at the post, for the rest of its idle wait of 100 ms); after it the items come at
// the dispatcher's pace. Processor time per item is the work, apart from the pace.
void PrintTiming(const ItemsTiming& t, int files) {
  const double bound = files / static_cast<double>(BrowseDispetcher::kWorkers) * 0.010;  // maxRunning per 10 ms round
  std::printf("  folder of %5d files: %8.3f s (%.2f x the %.1f s bound of the dispatcher's pace); first answer after %.3f s, "
              "then %.3f ms per item; processor time %.3f ms per item\n",
              files, t.seconds, t.seconds / bound, bound, t.firstSeconds,
              (t.seconds - t.firstSeconds) * 1000 / (files - 1), t.cpuSeconds * 1000 / files);
}

void Measure(long totalNodes, const std::filesystem::path& dir) {
  const std::filesystem::path scenario = WriteScenario(dir, totalNodes);
  xDllConnector connector;
  if (!connector.Load(WString())) std::exit(1);
  Host host;
  host.KeepOnlyCounts();
  Host::Instance() = &host;
  auto hierarchy = std::make_unique<xBakHierarchy>(CreateTreeRoot(connector.kind));
  const WString source(scenario.u16string());
  {
    auto dispatcher = std::make_unique<BrowseDispetcher>(&connector, hierarchy.get(), source);
    plugin::SetRegisteredDispetcher(dispatcher.get());
    dispatcher->Init();
    xBakEngine parser(&connector, false, 0);
    parser.hierarchy = hierarchy.get();
    parser.SetSource(source);
    const auto parseStart = std::chrono::steady_clock::now();
    if (parser.RunParse() != 1) std::exit(1);
    const double parseSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - parseStart).count();
    uint32_t nodes = 0;
    for (int kind : {0, 1, 2}) hierarchy->root()->CountDescendants(nodes, kind);
    SetHostCallback(&TimingCallback);  // in front of the host, to see when answers arrive
    dispatcher->Start();
    const xTree& root = *hierarchy->root();
    std::printf("tree of %u nodes (parsed in %.1f s):\n", nodes, parseSeconds);
    const ItemsTiming small = TimeItems(host, *dispatcher, FolderId(root, u"small"), kSmallFolder);
    PrintTiming(small, kSmallFolder);
    PrintPace("small folder");
    const ItemsTiming big = TimeItems(host, *dispatcher, FolderId(root, u"big"), kBigFolder);
    PrintTiming(big, kBigFolder);
    PrintPace("big folder");
    std::fflush(stdout);
    plugin::SetRegisteredDispetcher(nullptr);
  }
  Host::Instance() = nullptr;
}

}  // namespace
}  // namespace salvor::browsesession

int main(int argc, char** argv) {
  using namespace salvor;
  const long bigTree = argc > 1 ? std::atol(argv[1]) : 1000000;
  const os::ModuleHandle engine = os::LoadModuleFromPath(browsesession::ScriptedEngine().u16string());
  if (engine == nullptr) {
    std::fprintf(stderr, "the scripted engine was not found beside the build\n");
    return 1;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "salvor-browse-bench";
  std::filesystem::create_directories(dir);
  browsesession::Measure(12000, dir);
  browsesession::Measure(bigTree, dir);
  std::filesystem::remove_all(dir);
  os::UnloadModule(engine);
  return 0;
}
