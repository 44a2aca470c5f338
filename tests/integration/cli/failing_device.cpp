// A failing drive for the tests: a FUSE file system with one file, "disk", that serves an
// image and answers like a drive with bad spots. A read goes sector by sector and stops at
// the first bad one: it answers the sectors before it, or fails with EIO when that is the
// first. Every sector a read reaches is counted; at unmount the counts go to a file.
//
//   failing_device IMAGE COUNTS MOUNTPOINT [-f] [--bad FIRST-LAST]... [--flaky FIRST-LAST:N]...
//                  [--delay MS]
//
// --bad: sectors that never read; --flaky: sectors that fail their first N reads; --delay:
// each read of more than one sector waits that long (a drive slow at streaming, whose
// sector-by-sector reads stay quick so a test ends soon). COUNTS gets "SECTOR READS WHOLE" lines for
// every sector read, WHOLE being how often a read of more than one sector failed at it
// first (such a failure does not tell the reader which sector it was).
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kSector = 512;

struct Device {
  std::vector<char> bytes;
  std::set<uint64_t> bad;
  std::map<uint64_t, int> failuresLeft;
  std::map<uint64_t, std::pair<int, int>> counts;
  int delayMs = 0;
  std::string countsPath;
  std::mutex mutex;
};

Device g_device;

bool Fails(uint64_t sector) {
  if (g_device.bad.count(sector) != 0) return true;
  auto it = g_device.failuresLeft.find(sector);
  if (it == g_device.failuresLeft.end() || it->second == 0) return false;
  --it->second;
  return true;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, "/disk") != 0) return -ENOENT;
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = static_cast<off_t>(g_device.bytes.size());
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "disk", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if (std::strcmp(path, "/disk") != 0) return -ENOENT;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  fi->direct_io = 1;  // every read reaches the device, none is answered by a cache
  return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  if (std::strcmp(path, "/disk") != 0) return -ENOENT;
  if (g_device.delayMs > 0 && size > kSector) std::this_thread::sleep_for(std::chrono::milliseconds(g_device.delayMs));
  std::lock_guard<std::mutex> lock(g_device.mutex);
  const uint64_t total = g_device.bytes.size();
  const uint64_t begin = static_cast<uint64_t>(offset);
  if (begin >= total) return 0;
  const uint64_t end = std::min<uint64_t>(begin + size, total);
  for (uint64_t p = begin; p < end; p = (p / kSector + 1) * kSector) {
    const uint64_t sector = p / kSector;
    ++g_device.counts[sector].first;
    if (Fails(sector)) {
      if (p == begin) {
        if (end - begin > kSector) ++g_device.counts[sector].second;
        return -EIO;
      }
      std::memcpy(buffer, g_device.bytes.data() + begin, p - begin);
      return static_cast<int>(p - begin);
    }
  }
  std::memcpy(buffer, g_device.bytes.data() + begin, end - begin);
  return static_cast<int>(end - begin);
}

// Reads of 128 KiB at most: a first pass of several reads even over a small image.
constexpr unsigned kLargestRead = 128 * 1024;

void* Init(fuse_conn_info* conn, fuse_config*) {
  conn->max_read = kLargestRead;
  return nullptr;
}

void Destroy(void*) {
  std::ofstream out(g_device.countsPath);
  for (const auto& [sector, count] : g_device.counts) out << sector << ' ' << count.first << ' ' << count.second << '\n';
}

bool Range(const char* text, uint64_t* first, uint64_t* last, int* n) {
  char* end = nullptr;
  *first = std::strtoull(text, &end, 10);
  if (*end != '-') return false;
  *last = std::strtoull(end + 1, &end, 10);
  if (n != nullptr) {
    if (*end != ':') return false;
    *n = std::atoi(end + 1);
  }
  return *first <= *last;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: failing_device IMAGE COUNTS MOUNTPOINT [-f] [--bad A-B] [--flaky A-B:N] [--delay MS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  g_device.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  g_device.countsPath = argv[2];
  std::vector<char*> fuseArgs{argv[0], argv[3], const_cast<char*>("-s"), const_cast<char*>("-o"),
                              const_cast<char*>("ro,default_permissions,max_read=131072")};  // as kLargestRead
  for (int i = 4; i < argc; ++i) {
    const std::string word = argv[i];
    uint64_t first = 0, last = 0;
    int n = 0;
    if (word == "-f") {
      fuseArgs.push_back(argv[i]);
    } else if (word == "--bad" && i + 1 < argc && Range(argv[i + 1], &first, &last, nullptr)) {
      for (uint64_t s = first; s <= last; ++s) g_device.bad.insert(s);
      ++i;
    } else if (word == "--flaky" && i + 1 < argc && Range(argv[i + 1], &first, &last, &n)) {
      for (uint64_t s = first; s <= last; ++s) g_device.failuresLeft[s] = n;
      ++i;
    } else if (word == "--delay" && i + 1 < argc) {
      g_device.delayMs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "failing_device: what is '%s'?\n", argv[i]);
      return 2;
    }
  }
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.read = Read;
  ops.init = Init;
  ops.destroy = Destroy;
  return fuse_main(static_cast<int>(fuseArgs.size()), fuseArgs.data(), &ops, nullptr);
}
