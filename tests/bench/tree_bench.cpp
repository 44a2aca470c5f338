// Building trees shaped like a real disk and looking every node up with FindNode, at
// 10,000, 100,000 and 1,000,000 elements. Prints the times, the ratio
// t(1,000,000) / t(100,000) for building and for the lookups (a linear walk per
// element would give about 100; the indexes keep it near 10), and the memory per node.
//
//   build/native/bin/bench_tree
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "tree/folder_name_probe.h"
#include "tree/tree.h"

// Bytes requested from the heap and not yet freed, for the memory per node. The size
// sits in front of each block, which GCC's pairing check cannot follow.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Warray-bounds"
static std::atomic<int64_t> g_liveBytes{0};
void* operator new(std::size_t size) {
  void* p = std::malloc(size + 16);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  g_liveBytes += static_cast<int64_t>(size);
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  char* base = static_cast<char*>(p) - 16;
  g_liveBytes -= static_cast<int64_t>(*reinterpret_cast<std::size_t*>(base));
  std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {
using namespace salvor;

// Processor time of this process in seconds: other work on a shared machine (a build
// running beside) does not count, as it would on a wall clock.
double CpuNow() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// What an engine knows of one element; it fills its one record from this for each
// callback (a stored 448-byte record per element would make the timed loop stream
// hundreds of megabytes through the cache, which no engine does).
struct Stored {
  uint32_t type = 0;
  uint64_t id = 0, parentId = 0, volumeId = 0, size = 0;
  std::u16string name;
};

// A disk: two volumes (one named again later), a deep chain, wide folders, one folder
// of up to 100,000 files, repeated names that merge, and orphans whose parent is unknown.
std::vector<Stored> DiskLike(size_t count) {
  std::mt19937 random(42);
  std::vector<Stored> out;
  out.reserve(count);
  uint64_t nextId = 1;
  std::vector<uint64_t> folders;
  auto add = [&](uint32_t type, uint64_t parent, std::u16string name) {
    Stored s;
    s.type = type;
    s.id = nextId;
    s.parentId = parent;
    s.volumeId = 1;
    s.size = type == UGFile ? 4096 + random() % 100000 : 0;
    s.name = std::move(name);
    out.push_back(std::move(s));
    return nextId++;
  };
  add(UGVolume, 0, u"C:");
  uint64_t parent = 0;
  for (int depth = 0; depth < 300; ++depth) parent = add(UGFolder, parent, u"deep" + std::u16string(1, u'a' + depth % 26));
  const size_t wide = count / 100;
  for (size_t i = 0; i < wide; ++i) folders.push_back(add(UGFolder, 0, u"dir" + std::u16string(1, u'a' + i % 26) + u"_" + std::u16string(1, u'0' + i % 10) + std::u16string(1, u'A' + (i / 260) % 26) + std::u16string(1, u'A' + (i / 6760) % 26)));
  const uint64_t big = add(UGFolder, 0, u"big");
  const size_t bigFiles = std::min<size_t>(100000, count / 10);
  for (size_t i = 0; i < bigFiles; ++i) add(UGFile, big, u"file" + std::u16string(1, u'a' + i % 26) + std::u16string(1, u'a' + (i / 26) % 26) + std::u16string(1, u'a' + (i / 676) % 26) + std::u16string(1, u'a' + (i / 17576) % 26));
  bool secondVolume = false;
  while (out.size() < count) {
    if (!secondVolume && out.size() > count / 2) {
      add(UGVolume, 0, u"D:");
      add(UGFolder, 0, u"other");
      add(UGVolume, 0, u"C:");  // named again: back to C
      secondVolume = true;
    }
    const uint32_t roll = random() % 100;
    const uint64_t where = folders[random() % folders.size()];
    std::u16string name = u"n" + std::u16string(1, u'a' + random() % 26) + std::u16string(1, u'a' + random() % 26) +
                          std::u16string(1, u'a' + random() % 26);
    if (roll < 20) {
      folders.push_back(add(UGFolder, where, name));
    } else if (roll < 22) {
      add(UGFile, 9000000000ull + random(), name);  // an orphan
    } else {
      add(UGFile, where, roll < 27 ? std::u16string(u"dup") : name);  // "dup" merges
    }
  }
  return out;
}

// The probe costs two file-system calls per folder, the same at every size; the
// lookups and the tree's own work are what this measures.
class LexicalProbe : public FolderNameProbe {
 public:
  bool IsValidFolderName(std::u16string_view name) override { return IsLexicallyValidFolderName(name); }
};

struct Result {
  double buildSeconds = 0, lookupSeconds = 0, bytesPerNode = 0;
  size_t nodes = 0;
};
std::map<size_t, Result> g_results;

void BM_TreeBuildAndFindEveryNode(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  std::vector<Stored> elements = DiskLike(count);
  LexicalProbe probe;
  Result r;
  for (auto _ : state) {
    // The best of a few builds and of five lookup passes, so that a busy machine does
    // not decide the ratio.
    r.buildSeconds = r.lookupSeconds = 1e30;
    const int builds = count >= 1000000 ? 3 : 5;
    size_t wrong = 0;
    for (int build = 0; build < builds; ++build) {
      const int64_t before = g_liveBytes.load();
      auto start = CpuNow();
      auto root = CreateTreeRoot(1);
      root->SetFolderNameProbe(&probe);
      UGElement record{};  // the engine's record: filled for each element, written back into
      for (const Stored& s : elements) {
        record.type = s.type;
        record.id = s.id;
        record.parentId = s.parentId;
        record.volumeId = s.volumeId;
        record.size = s.size;
        record.name = s.name.c_str();
        root->AddElement(&record);
      }
      root->Renumber();
      auto built = CpuNow();
      const int64_t treeBytes = g_liveBytes.load() - before;
      r.buildSeconds = std::min(r.buildSeconds, built - start);

      std::vector<const xTree*> all;
      std::vector<const xTree*> pending{root.get()};
      while (!pending.empty()) {
        const xTree* n = pending.back();
        pending.pop_back();
        for (const xTree* c : n->children()) {
          all.push_back(c);
          pending.push_back(c);
        }
      }
      // The keys as a host holds them (its object identifiers), read before the clock runs.
      struct Key {
        int64_t parentId, id;
        int32_t kind;
        const xTree* node;
      };
      std::vector<Key> keys;
      keys.reserve(all.size());
      for (const xTree* n : all) keys.push_back(Key{n->parentId(), n->id(), n->kind(), n});
      for (int pass = 0; pass < 5; ++pass) {
        auto lookStart = CpuNow();
        for (const Key& k : keys) wrong += root->FindNode(k.parentId, k.id, k.kind) != k.node;
        auto lookEnd = CpuNow();
        r.lookupSeconds = std::min(r.lookupSeconds, lookEnd - lookStart);
      }
      r.nodes = all.size();
      r.bytesPerNode = static_cast<double>(treeBytes) / static_cast<double>(all.size());
    }
    if (wrong != 0) state.SkipWithError("FindNode found another node");
    state.SetIterationTime(r.buildSeconds + r.lookupSeconds);
  }
  state.counters["nodes"] = static_cast<double>(r.nodes);
  state.counters["build_s"] = r.buildSeconds;
  state.counters["lookup_s"] = r.lookupSeconds;
  state.counters["bytes_per_node"] = r.bytesPerNode;
  g_results[count] = r;
}
BENCHMARK(BM_TreeBuildAndFindEveryNode)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [count, r] : g_results) {
    std::printf("%8zu elements: %8zu nodes, build %.3f s, FindNode of every node %.3f s, %.0f bytes per node\n", count,
                r.nodes, r.buildSeconds, r.lookupSeconds, r.bytesPerNode);
  }
  if (g_results.count(100000) && g_results.count(1000000)) {
    const Result& small = g_results[100000];
    const Result& large = g_results[1000000];
    std::printf("ratio t(1,000,000) / t(100,000): build %.1f, lookups %.1f (must stay under 15; a walk gives ~100)\n",
                large.buildSeconds / small.buildSeconds, large.lookupSeconds / small.lookupSeconds);
  }
  return 0;
}
