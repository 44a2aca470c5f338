// The portable engine beside the Sleuth Kit engine on the same volumes: the FAT32 and the
// NTFS partition of make_sample_image.sh with many small files (the file systems of the
// small-file ext4 figure), each volume as an image of its own so that both engines read
// the same bytes and nothing else.
//
//   listing: RunUGParse of the volume, every element taken (the browse road);
//   recover: the same parse, then SaveUGFile of every file into a fresh folder.
//
// The two engines take turns, one right after the other, so that a neighbour loading the
// machine weighs on both sides of a pair; the figure is the median of the pairs' ratios
// (portable time / Sleuth Kit time: below 1 the portable engine is faster).
//
//   bench_portable_engine [--files N] [--rounds R]   (the partitions cached in
//   $SALVOR_BENCH_WORK, default the temp folder's salvor_portable_bench)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "contract/engine_exports.h"
#include "platform/module.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;

struct Engine {
  const char* name;
  RunUGParseFn parse = nullptr;
  SaveUGFileFn save = nullptr;
};

Engine Load(const char* name, const char* path) {
  Engine e{name};
  void* module = salvor::os::LoadModuleFromPath(salvor::Utf8ToUtf16(path));
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", path);
    std::exit(2);
  }
  e.parse = reinterpret_cast<RunUGParseFn>(salvor::os::FindSymbol(module, kExportRunUGParse));
  e.save = reinterpret_cast<SaveUGFileFn>(salvor::os::FindSymbol(module, kExportSaveUGFile));
  return e;
}

struct KeptFile {
  UGElement element;
  std::u16string name;
  std::vector<uint8_t> data;
};

std::vector<KeptFile>* kept = nullptr;
size_t elements = 0;

int32_t SALVOR_CDECL Take(UGElement* e) {
  ++elements;
  if (kept != nullptr && e->type == UGFile) {
    KeptFile k{*e, e->name != nullptr ? std::u16string(e->name) : std::u16string(), {}};
    if (e->engineData != nullptr) k.data.assign(e->engineData, e->engineData + e->engineDataLength);
    kept->push_back(std::move(k));
  }
  return 0;
}

struct Run {
  double seconds = 0;
  size_t elements = 0, saved = 0;
};

Run Listing(const Engine& engine, const std::string& image) {
  const uint8_t cancel = 0;
  const std::u16string source = salvor::Utf8ToUtf16(image);
  elements = 0;
  kept = nullptr;
  const auto start = std::chrono::steady_clock::now();
  engine.parse(source.c_str(), u"key", Take, &cancel, 0, nullptr, nullptr, nullptr);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), elements, 0};
}

Run Recover(const Engine& engine, const std::string& image, const fs::path& out) {
  fs::remove_all(out);
  fs::create_directories(out);
  const uint8_t cancel = 0;
  const std::u16string source = salvor::Utf8ToUtf16(image);
  const std::u16string folder = salvor::Utf8ToUtf16(out.string()) + u"/";
  std::vector<KeptFile> files;
  elements = 0;
  kept = &files;
  const auto start = std::chrono::steady_clock::now();
  engine.parse(source.c_str(), u"key", Take, &cancel, 0, nullptr, nullptr, nullptr);
  size_t saved = 0;
  for (KeptFile& k : files) {
    k.element.name = k.name.c_str();
    k.element.engineData = k.data.empty() ? nullptr : k.data.data();
    if (engine.save(source.c_str(), &k.element, folder.c_str(), &cancel) == 1) ++saved;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kept = nullptr;
  fs::remove_all(out);
  return {seconds, elements, saved};
}

// The file systems both engines read, by their MBR partition type; null for another.
const char* PartitionKind(uint8_t type) { return type == 0x0C || type == 0x0B ? "FAT32" : type == 0x07 ? "NTFS" : nullptr; }

// The FAT and NTFS partitions of an MBR disk as images of their own, written sparse (a
// file system of 100,000 small files is mostly free space): (type, image).
std::vector<std::pair<int, std::string>> SplitPartitions(const std::string& disk, const fs::path& into) {
  std::ifstream in(disk, std::ios::binary);
  uint8_t mbr[512];
  in.read(reinterpret_cast<char*>(mbr), sizeof mbr);
  std::vector<std::pair<int, std::string>> parts;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* p = mbr + 446 + 16 * i;
    uint32_t start, count;
    std::memcpy(&start, p + 8, 4);
    std::memcpy(&count, p + 12, 4);
    if (p[4] == 0 || count == 0 || PartitionKind(p[4]) == nullptr) continue;
    const fs::path image = into / ("part" + std::to_string(i + 1) + ".img");
    std::vector<char> buffer(1 << 16);
    const std::vector<char> zeros(buffer.size(), 0);
    std::ofstream out(image, std::ios::binary);
    in.clear();
    in.seekg(static_cast<std::streamoff>(start) * 512);
    const uint64_t bytes = uint64_t{count} * 512;
    for (uint64_t done = 0; done < bytes;) {
      const auto n = static_cast<std::streamsize>(std::min<uint64_t>(bytes - done, buffer.size()));
      in.read(buffer.data(), n);
      if (in.gcount() != n) break;
      if (std::memcmp(buffer.data(), zeros.data(), static_cast<size_t>(n)) == 0) out.seekp(n, std::ios::cur);
      else out.write(buffer.data(), n);
      done += static_cast<uint64_t>(n);
    }
    // A hole at the end is no byte of the file until the size is set.
    out.close();
    fs::resize_file(image, bytes);
    parts.emplace_back(p[4], image.string());
  }
  return parts;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int files = 20000, rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--files") == 0) files = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  const char* base = std::getenv("SALVOR_BENCH_WORK");
  const fs::path work = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
                        ("salvor_portable_bench_" + std::to_string(files));
  fs::create_directories(work);
  // The disk is made once and split into its partitions, which are kept; the disk is not.
  const fs::path list = work / "partitions.txt";
  std::vector<std::pair<int, std::string>> parts;
  std::ifstream in(list);
  int type = 0;
  // "TYPE PATH" a line; a path may hold blanks.
  for (std::string image; in >> type && std::getline(in >> std::ws, image);) {
    if (fs::exists(image)) parts.emplace_back(type, image);
  }
  if (parts.empty()) {
    const std::string disk = (work / "disk.img").string();
    const std::string make = std::string("'") + SALVOR_SAMPLE_IMAGE_TOOL + "' '" + disk + "' --ntfs-helper '" +
                             SALVOR_NTFS_HELPER + "' --files " + std::to_string(files) + " >/dev/null";
    std::printf("making %s (%d small files per partition)\n", disk.c_str(), files);
    if (std::system(make.c_str()) != 0) {
      std::fprintf(stderr, "cannot make the image\n");
      return 2;
    }
    parts = SplitPartitions(disk, work);
    fs::remove(disk);
    std::ofstream out(list);
    for (const auto& [type, image] : parts) out << type << ' ' << image << '\n';
  }
  const Engine portable = Load("portable", SALVOR_PORTABLE_ENGINE);
  const Engine tsk = Load("Sleuth Kit", SALVOR_TSK_ENGINE);
  const fs::path out = work / "out";
  for (const auto& [type, image] : parts) {
    const char* kind = PartitionKind(static_cast<uint8_t>(type));
    std::vector<double> listing, recover;
    Run lastOurs, lastTheirs, listOurs, listTheirs;
    for (int r = 0; r < rounds; ++r) {
      listOurs = Listing(portable, image);
      listTheirs = Listing(tsk, image);
      listing.push_back(listOurs.seconds / listTheirs.seconds);
      lastOurs = Recover(portable, image, out);
      lastTheirs = Recover(tsk, image, out);
      recover.push_back(lastOurs.seconds / lastTheirs.seconds);
    }
    std::printf("%s, %d small files:\n", kind, files);
    std::printf("  listing  portable %.3f s (%zu elements), Sleuth Kit %.3f s (%zu elements): ratio %.2f\n",
                listOurs.seconds, listOurs.elements, listTheirs.seconds, listTheirs.elements, Median(listing));
    std::printf("  recover  portable %.3f s (%zu saved whole), Sleuth Kit %.3f s (%zu saved whole): ratio %.2f\n",
                lastOurs.seconds, lastOurs.saved, lastTheirs.seconds, lastTheirs.saved, Median(recover));
  }
  benchmark::Shutdown();
  return 0;
}
