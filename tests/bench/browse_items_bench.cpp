// The items of one folder: the time from posting type 20 to the last item answer reaching
// the host, for a folder of 10 000 files and one of 100, in a tree of about 1 000 000
// nodes and in a small one (the per-item cost must not grow with the tree). The
// dispatcher starts at most maxRunning requests per 10 ms round, which bounds 10 000
// items from below at about 20 s; the ratio to that bound is printed.
//
// A program to run: build/native/bin/bench_browse_items [total nodes of the big tree]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../integration/browse/browse_session.h"
#include "dispatcher/plugin_state.h"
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

double SecondsForItems(Host& host, BrowseDispetcher& dispatcher, const sObjID& folder, size_t files) {
  host.Clear();
  const auto start = std::chrono::steady_clock::now();
  dispatcher.Post(20, &folder);
  if (!host.WaitForCount(25, files, 600)) {
    std::fprintf(stderr, "items did not arrive\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    dispatcher->Start();
    const xTree& root = *hierarchy->root();
    const double small = SecondsForItems(host, *dispatcher, FolderId(root, u"small"), kSmallFolder);
    const double big = SecondsForItems(host, *dispatcher, FolderId(root, u"big"), kBigFolder);
    const double bound = kBigFolder / 5.0 * 0.010;  // 5 started per 10 ms round
    std::printf("tree of %u nodes (parsed in %.1f s):\n", nodes, parseSeconds);
    std::printf("  folder of %5d files: %8.3f s, %.3f ms per item\n", kSmallFolder, small, small * 1000 / kSmallFolder);
    std::printf("  folder of %5d files: %8.3f s, %.3f ms per item, %.2f x the %.0f s bound of the dispatcher's pace\n",
                kBigFolder, big, big * 1000 / kBigFolder, big / bound, bound);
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
