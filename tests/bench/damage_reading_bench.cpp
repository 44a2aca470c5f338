// What reading through damage costs where there is none, and the scan for lost
// partitions where the table is gone.
//
// LostPartitionScan: a 64 GiB sparse image without a table or a file system, opened and
// its volumes found as a parse finds them: every boundary probed. The target is 2 s; the
// ratio to it is printed.
//
// HealthyOpen: a healthy MBR disk (FAT32, ext4, NTFS from tools/make_sample_image.sh)
// opened the engine's way (each partition's copies compared or checked: both FATs, the
// ext group descriptors, the records $MFTMirr holds, the space beside the partitions
// probed), beside libtsk's own opens of the same partitions, and beside a whole walk of
// their trees (as fls -r walks them): the repairs' share of a healthy parse is printed.
// The three take turns; each figure is the best of its runs. HealthyLargeFat: the same
// on a 4 GiB FAT32 of 512-byte clusters, whose two tables of 32 MiB are compared whole.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "source_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Scratch {
  fs::path dir;
  Scratch() {
    dir = fs::temp_directory_path() / ("salvor_damage_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Scratch& Work() {
  static Scratch scratch;
  return scratch;
}

std::string SparseImage() {
  static const std::string path = [] {
    const fs::path p = Work().dir / "empty64g.img";
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f != nullptr) std::fclose(f);
    fs::resize_file(p, 64ull << 30);
    return p.string();
  }();
  return path;
}

std::string HealthyImage() {
  static const std::string path = [] {
    const fs::path p = Work().dir / "healthy.img";
    const std::string helper = SALVOR_NTFS_HELPER;
    const std::string make = std::string("'") + SALVOR_SAMPLE_IMAGE_TOOL + "' '" + p.string() + "'" +
                             (helper.empty() ? "" : " --ntfs-helper '" + helper + "'") + " --files 3000 >/dev/null";
    if (std::system(make.c_str()) != 0) return std::string();
    return p.string();
  }();
  return path;
}

// A FAT32 of 4 GiB in 512-byte clusters: two tables of 32 MiB each, the most a healthy
// FAT's comparison reads in this run (a few files in it).
std::string LargeFatImage() {
  static const std::string path = [] {
    const fs::path p = Work().dir / "fat4g.img";
    const std::string make = "truncate -s 4G '" + p.string() + "' && /usr/sbin/mkfs.fat -F 32 -s 1 '" + p.string() +
                             "' >/dev/null && MTOOLS_SKIP_CHECK=1 mcopy -i '" + p.string() + "' '" +
                             SALVOR_SAMPLE_IMAGE_TOOL + "' ::/ ";
    if (std::system(make.c_str()) != 0) return std::string();
    return p.string();
  }();
  return path;
}

constexpr double kNone = std::numeric_limits<double>::max();
double best[7] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone};
enum { kScan, kEngineOpen, kLibtskOpen, kWalk, kFatEngineOpen, kFatLibtskOpen, kFatWalk };

template <typename F>
double Timed(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

size_t FoundVolumes(const std::string& path) {
  int32_t error = 0;
  auto session = salvor::tsk::SourceSession::Open(path, &error);
  return session ? session->FindVolumes().size() : 0;
}

// libtsk's open of the file system at `offset`, and a walk of its tree when `walk`.
size_t LibtskOpen(TSK_IMG_INFO* img, TSK_OFF_T offset, bool walk) {
  TSK_FS_INFO* fs = tsk_fs_open_img(img, offset, TSK_FS_TYPE_DETECT);
  if (fs == nullptr) return 0;
  size_t entries = 1;
  if (walk) {
    const auto flags = static_cast<TSK_FS_DIR_WALK_FLAG_ENUM>(TSK_FS_DIR_WALK_FLAG_RECURSE | TSK_FS_DIR_WALK_FLAG_ALLOC |
                                                              TSK_FS_DIR_WALK_FLAG_UNALLOC);
    tsk_fs_dir_walk(
        fs, fs->root_inum, flags,
        [](TSK_FS_FILE*, const char*, void* count) {
          ++*static_cast<size_t*>(count);
          return TSK_WALK_CONT;
        },
        &entries);
  }
  tsk_fs_close(fs);
  return entries;
}

// libtsk's opens of the table's partitions (of the whole image without one), and a walk
// of each tree when `walk`.
size_t LibtskOpens(const std::string& path, bool walk) {
  TSK_IMG_INFO* img = tsk_img_open_utf8_sing(path.c_str(), TSK_IMG_TYPE_DETECT, 0);
  if (img == nullptr) return 0;
  size_t entries = 0;
  if (TSK_VS_INFO* vs = tsk_vs_open(img, 0, TSK_VS_TYPE_DETECT)) {
    for (TSK_PNUM_T i = 0; i < vs->part_count; ++i) {
      const TSK_VS_PART_INFO* part = tsk_vs_part_get(vs, i);
      if (part != nullptr && (part->flags & TSK_VS_PART_FLAG_ALLOC))
        entries += LibtskOpen(img, static_cast<TSK_OFF_T>(part->start * vs->block_size), walk);
    }
    tsk_vs_close(vs);
  } else {
    entries += LibtskOpen(img, 0, walk);
  }
  tsk_img_close(img);
  tsk_error_reset();
  return entries;
}

void LostPartitionScan(benchmark::State& state) {
  const std::string path = SparseImage();
  for (auto _ : state) {
    size_t found = 0;
    best[kScan] = std::min(best[kScan], Timed([&] { found = FoundVolumes(path); }));
    benchmark::DoNotOptimize(found);
  }
  state.counters["of_2s_target"] = best[kScan] / 2.0;
}
BENCHMARK(LostPartitionScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void HealthyOpen(benchmark::State& state) {
  const std::string path = HealthyImage();
  if (path.empty()) {
    state.SkipWithError("the sample image could not be made");
    return;
  }
  for (auto _ : state) {
    size_t n = 0;
    best[kEngineOpen] = std::min(best[kEngineOpen], Timed([&] { n += FoundVolumes(path); }));
    best[kLibtskOpen] = std::min(best[kLibtskOpen], Timed([&] { n += LibtskOpens(path, false); }));
    best[kWalk] = std::min(best[kWalk], Timed([&] { n += LibtskOpens(path, true); }));
    benchmark::DoNotOptimize(n);
  }
  state.counters["engine_open_ms"] = best[kEngineOpen] * 1000;
  state.counters["libtsk_open_ms"] = best[kLibtskOpen] * 1000;
  state.counters["walk_ms"] = best[kWalk] * 1000;
}
BENCHMARK(HealthyOpen)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();

void HealthyLargeFat(benchmark::State& state) {
  const std::string path = LargeFatImage();
  if (path.empty()) {
    state.SkipWithError("the FAT image could not be made");
    return;
  }
  for (auto _ : state) {
    size_t n = 0;
    best[kFatEngineOpen] = std::min(best[kFatEngineOpen], Timed([&] { n += FoundVolumes(path); }));
    best[kFatLibtskOpen] = std::min(best[kFatLibtskOpen], Timed([&] { n += LibtskOpens(path, false); }));
    best[kFatWalk] = std::min(best[kFatWalk], Timed([&] { n += LibtskOpens(path, true); }));
    benchmark::DoNotOptimize(n);
  }
  state.counters["engine_open_ms"] = best[kFatEngineOpen] * 1000;
  state.counters["libtsk_open_ms"] = best[kFatLibtskOpen] * 1000;
  state.counters["walk_ms"] = best[kFatWalk] * 1000;
}
BENCHMARK(HealthyLargeFat)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (best[kScan] < std::numeric_limits<double>::max())
    std::printf("lost-partition scan of a 64 GiB sparse image: %.3f s, %.2f of the 2 s target\n", best[kScan],
                best[kScan] / 2.0);
  const auto healthy = [](const char* what, double engine, double libtsk, double walk) {
    if (walk == kNone) return;
    std::printf(
        "%s: the engine's opens %.1f ms, libtsk's alone %.1f ms (ratio %.2f), a walk of every tree %.1f ms; the "
        "repairs' checks add %.1f%% to the walk\n",
        what, engine * 1000, libtsk * 1000, engine / libtsk, walk * 1000, 100.0 * (engine - libtsk) / walk);
  };
  healthy("healthy disk (FAT32, ext4, NTFS)", best[kEngineOpen], best[kLibtskOpen], best[kWalk]);
  healthy("healthy 4 GiB FAT32 of 512-byte clusters (two 32 MiB tables)", best[kFatEngineOpen], best[kFatLibtskOpen],
          best[kFatWalk]);
  return 0;
}
