// Building trees shaped like a real disk and looking every node up with FindNode, at
// 10,000, 100,000 and 1,000,000 elements. Prints the times, the memory per node and
// the ratio t(1,000,000) / t(100,000) (a linear walk per element would give about
// 100; the indexes keep it near 10, plus what the larger tree loses in the caches).
//
// The same elements come in two orders: as an engine walking the disk reports them
// (a folder's contents together) and scattered (each element into a folder picked at
// random, so nearly every element touches memory far from the last one).
// Times are processor time of this process; the ratio is the median of interleaved
// pairs of measurements.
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
#include <unordered_map>
#include <utility>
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

// `digits` letters spelling n in base 26: distinct for n below 26^digits.
std::u16string Letters(size_t n, int digits) {
  std::u16string out(static_cast<size_t>(digits), u'a');
  for (int i = digits - 1; i >= 0; --i, n /= 26) out[static_cast<size_t>(i)] = static_cast<char16_t>(u'a' + n % 26);
  return out;
}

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
  for (size_t i = 0; i < wide; ++i) folders.push_back(add(UGFolder, 0, u"dir" + Letters(i, 4)));
  const uint64_t big = add(UGFolder, 0, u"big");
  const size_t bigFiles = std::min<size_t>(100000, count / 10);
  for (size_t i = 0; i < bigFiles; ++i) add(UGFile, big, u"file" + Letters(i, 4));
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

// The same elements in the order an engine reports a disk it walks: a folder's
// entries right after it, each sub-folder's contents where the sub-folder stands, the
// orphans at the end of their volume. The other volume and the repeated volume name
// stay where they were, last.
std::vector<Stored> EngineOrder(const std::vector<Stored>& scattered) {
  std::vector<Stored> out;
  out.reserve(scattered.size());
  const size_t volumeSwitch = static_cast<size_t>(
      std::find_if(scattered.begin() + 1, scattered.end(), [](const Stored& s) { return s.type == UGVolume; }) -
      scattered.begin());
  std::unordered_map<uint64_t, size_t> indexOfId;
  for (size_t i = 0; i < scattered.size(); ++i) indexOfId.emplace(scattered[i].id, i);
  std::vector<std::vector<size_t>> childrenOf(scattered.size());
  std::vector<size_t> topLevel, orphans;
  for (size_t i = 1; i < scattered.size(); ++i) {
    if (i >= volumeSwitch && i < volumeSwitch + 3) continue;  // D:, its folder, C: again
    const Stored& s = scattered[i];
    if (s.parentId == 0) {
      topLevel.push_back(i);
    } else if (auto parent = indexOfId.find(s.parentId); parent != indexOfId.end()) {
      childrenOf[parent->second].push_back(i);
    } else {
      orphans.push_back(i);
    }
  }
  out.push_back(scattered[0]);
  // Depth first with an explicit stack (the deep chain is 300 folders).
  std::vector<std::pair<const std::vector<size_t>*, size_t>> stack{{&topLevel, 0}};
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next == list->size()) {
      stack.pop_back();
      continue;
    }
    const size_t i = (*list)[next++];
    out.push_back(scattered[i]);
    if (!childrenOf[i].empty()) stack.emplace_back(&childrenOf[i], 0);
  }
  for (size_t i : orphans) out.push_back(scattered[i]);
  if (volumeSwitch < scattered.size()) {
    for (size_t i = volumeSwitch; i < std::min(volumeSwitch + 3, scattered.size()); ++i) out.push_back(scattered[i]);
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
  double buildSeconds = 0, renumberSeconds = 0, lookupSeconds = 0, bytesPerNode = 0;
  size_t nodes = 0;
  size_t wrong = 0;  // lookups that found another node
};

// One build of the tree from the elements (Renumber included, as after a parse), then
// the best of five passes of FindNode over every node. The memory is what the heap
// was asked for, the allocator's own overhead not counted.
Result BuildAndFindEveryNode(const std::vector<Stored>& elements) {
  LexicalProbe probe;
  Result r;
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
  auto added = CpuNow();
  root->Renumber();
  auto built = CpuNow();
  const int64_t treeBytes = g_liveBytes.load() - before;
  r.buildSeconds = built - start;
  r.renumberSeconds = built - added;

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
  };
  std::vector<Key> keys;
  keys.reserve(all.size());
  uintptr_t expected = 0;
  for (const xTree* n : all) {
    keys.push_back(Key{n->parentId(), n->id(), n->kind()});
    expected += reinterpret_cast<uintptr_t>(n);
  }
  // Every answer checked once, untimed; the timed passes only add the answers up, so
  // that the comparison is not part of what is measured.
  for (size_t i = 0; i < keys.size(); ++i) r.wrong += root->FindNode(keys[i].parentId, keys[i].id, keys[i].kind) != all[i];
  r.lookupSeconds = 1e30;
  for (int pass = 0; pass < 5; ++pass) {
    uintptr_t sum = 0;
    auto lookStart = CpuNow();
    for (const Key& k : keys) sum += reinterpret_cast<uintptr_t>(root->FindNode(k.parentId, k.id, k.kind));
    auto lookEnd = CpuNow();
    r.wrong += sum != expected;
    r.lookupSeconds = std::min(r.lookupSeconds, lookEnd - lookStart);
  }
  r.nodes = all.size();
  r.bytesPerNode = static_cast<double>(treeBytes) / static_cast<double>(all.size());
  return r;
}

enum Order : int { kEngineOrder = 0, kScattered = 1 };
const char* OrderName(int order) { return order == kEngineOrder ? "engine order" : "scattered"; }

std::map<std::pair<int, size_t>, std::vector<Stored>> g_elements;
std::map<std::pair<int, size_t>, Result> g_results;

const std::vector<Stored>& Elements(int order, size_t count) {
  auto& elements = g_elements[{order, count}];
  if (elements.empty()) elements = order == kEngineOrder ? EngineOrder(DiskLike(count)) : DiskLike(count);
  return elements;
}

void BM_TreeBuildAndFindEveryNode(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const size_t count = static_cast<size_t>(state.range(1));
  const std::vector<Stored>& elements = Elements(order, count);
  Result r;
  for (auto _ : state) {
    r = BuildAndFindEveryNode(elements);
    if (r.wrong != 0) state.SkipWithError("FindNode found another node");
    state.SetIterationTime(r.buildSeconds + r.lookupSeconds);
  }
  state.SetLabel(OrderName(order));
  state.counters["nodes"] = static_cast<double>(r.nodes);
  state.counters["build_s"] = r.buildSeconds;
  state.counters["lookup_s"] = r.lookupSeconds;
  state.counters["bytes_per_node"] = r.bytesPerNode;
  g_results[{order, count}] = r;
}
BENCHMARK(BM_TreeBuildAndFindEveryNode)
    ->ArgsProduct({{kEngineOrder, kScattered}, {10000, 100000, 1000000}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// t(1,000,000) / t(100,000) from pairs measured one right after the other, so that a
// neighbour loading the machine (and its shared cache) for a while weighs on both
// sides of a pair rather than on one size; the median of the pairs is the figure.
// t is the build (with Renumber) plus FindNode of every node; the parts are shown too.
void PrintRatio(int order) {
  constexpr int kPairs = 7;
  std::vector<double> total, build, lookup;
  size_t wrong = 0;
  std::printf("%s, t(1,000,000) / t(100,000) of %d pairs (total = build + lookups):", OrderName(order), kPairs);
  for (int pair = 0; pair < kPairs; ++pair) {
    const Result small = BuildAndFindEveryNode(Elements(order, 100000));
    const Result large = BuildAndFindEveryNode(Elements(order, 1000000));
    wrong += small.wrong + large.wrong;
    total.push_back((large.buildSeconds + large.lookupSeconds) / (small.buildSeconds + small.lookupSeconds));
    build.push_back(large.buildSeconds / small.buildSeconds);
    lookup.push_back(large.lookupSeconds / small.lookupSeconds);
    std::printf(" %.1f", total.back());
  }
  std::printf("\n  median: total %.1f, build %.1f, lookups %.1f (must stay under 15; a walk per element gives ~100)\n",
              Median(total), Median(build), Median(lookup));
  if (wrong != 0) std::printf("  FindNode found another node %zu times\n", wrong);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [key, r] : g_results) {
    std::printf("%-12s %8zu elements: %7zu nodes, build %.3f s (Renumber %.3f s of it), FindNode of every node %.4f s, %.0f bytes per node\n",
                OrderName(key.first), key.second, r.nodes, r.buildSeconds, r.renumberSeconds, r.lookupSeconds, r.bytesPerNode);
  }
  for (int order : {kEngineOrder, kScattered}) {
    if (g_results.count({order, 100000}) && g_results.count({order, 1000000})) PrintRatio(order);
  }
  return 0;
}
