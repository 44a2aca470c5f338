#include "partition_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>

#include "byte_order.h"
#include "shared/crc32.h"
#include "file_system.h"

namespace salvor::portable {
namespace {

constexpr uint8_t kProtective = 0xEE;
// More logical partitions than any tool makes; a chain of EBRs longer than this loops.
constexpr int kMaxLogical = 256;
constexpr uint32_t kMaxGptEntries = 4096;

bool IsExtended(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

struct MbrEntry {
  uint8_t boot, type;
  uint32_t start, count;
};

// The four entries of a table sector; none when the sector is no table (no signature,
// or a boot flag no table has: a boot sector's code in their place).
std::optional<std::array<MbrEntry, 4>> ReadTable(ImageReader& disk, uint64_t at) {
  uint8_t s[512];
  if (disk.Read(at, s, sizeof s) != sizeof s || s[510] != 0x55 || s[511] != 0xAA) return std::nullopt;
  std::array<MbrEntry, 4> entries{};
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = s + 446 + 16 * i;
    entries[i] = {e[0], e[4], Le32(e + 8), Le32(e + 12)};
    if (entries[i].boot != 0 && entries[i].boot != 0x80) return std::nullopt;
  }
  return entries;
}


// (start, count) in sectors, of the primary and logical partitions.
struct SectorRange {
  uint64_t start, count;
};

std::vector<SectorRange> MbrPartitions(ImageReader& disk, const std::array<MbrEntry, 4>& primary, uint32_t sector,
                                       PartitionScan& scan) {
  std::vector<SectorRange> found;
  for (const MbrEntry& e : primary) {
    if (e.type == 0 || e.type == kProtective || e.count == 0) continue;
    if (!IsExtended(e.type)) {
      found.push_back({e.start, e.count});
      continue;
    }
    // The chain of EBRs: each holds a logical partition (relative to itself) and the
    // next EBR (relative to the extended partition).
    std::set<uint64_t> seen;
    uint64_t ebr = e.start;
    for (int n = 0; n < kMaxLogical; ++n) {
      if (!seen.insert(ebr).second) {
        scan.problems.emplace_back(u"Extended partition", u"its chain of logical partitions loops");
        break;
      }
      const auto table = ReadTable(disk, ebr * sector);
      if (!table) {
        scan.problems.emplace_back(u"Extended partition", u"the table at sector " + DecimalText(ebr) + u" cannot be read");
        break;
      }
      const MbrEntry& logical = (*table)[0];
      if (logical.type != 0 && logical.count != 0 && !IsExtended(logical.type)) {
        found.push_back({ebr + logical.start, logical.count});
      }
      const MbrEntry& next = (*table)[1];
      if (next.type == 0 || next.count == 0 || !IsExtended(next.type)) break;
      ebr = uint64_t{e.start} + next.start;
    }
  }
  return found;
}

bool GptHeaderAt(ImageReader& disk, uint64_t lba, uint32_t sector, uint64_t* entriesLba, uint32_t* count,
                 uint32_t* entrySize, uint32_t* entriesCrc) {
  std::vector<uint8_t> h(sector);
  if (disk.Read(lba * sector, h.data(), sector) != sector || std::memcmp(h.data(), "EFI PART", 8) != 0) return false;
  const uint32_t headerSize = Le32(h.data() + 12);
  if (headerSize < 92 || headerSize > sector) return false;
  const uint32_t crc = Le32(h.data() + 16);
  std::memset(h.data() + 16, 0, 4);
  if (engine::Crc32(h.data(), headerSize) != crc) return false;
  *entriesLba = Le64(h.data() + 72);
  *count = Le32(h.data() + 80);
  *entrySize = Le32(h.data() + 84);
  *entriesCrc = Le32(h.data() + 88);
  return *count <= kMaxGptEntries && *entrySize >= 128 && *entrySize <= 4096 && *entrySize % 8 == 0;
}

// The GPT partitions, from the primary header or else the backup one.
std::optional<std::vector<SectorRange>> GptPartitions(ImageReader& disk, uint32_t sector, PartitionScan& scan) {
  const uint64_t lastLba = disk.size() / sector - 1;
  uint64_t entriesLba = 0;
  uint32_t count = 0, entrySize = 0, entriesCrc = 0;
  bool primary = GptHeaderAt(disk, 1, sector, &entriesLba, &count, &entrySize, &entriesCrc);
  std::vector<uint8_t> entries;
  auto readEntries = [&] {
    entries.assign(size_t{count} * entrySize, 0);
    return disk.Read(entriesLba * sector, entries.data(), entries.size()) == entries.size() &&
           engine::Crc32(entries.data(), entries.size()) == entriesCrc;
  };
  if (!primary || !readEntries()) {
    if (!GptHeaderAt(disk, lastLba, sector, &entriesLba, &count, &entrySize, &entriesCrc) || !readEntries()) {
      if (primary) scan.problems.emplace_back(u"GPT", u"neither the primary nor the backup partition entries are whole");
      return primary ? std::optional<std::vector<SectorRange>>(std::vector<SectorRange>{}) : std::nullopt;
    }
    // Nothing of the table is lost: a repair, not a problem.
    scan.repairs.emplace_back(u"GPT", u"the primary table is damaged: the backup table was read");
  }
  std::vector<SectorRange> found;
  static constexpr uint8_t kUnused[16] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entries.data() + size_t{i} * entrySize;
    if (std::memcmp(e, kUnused, 16) == 0) continue;
    const uint64_t first = Le64(e + 32), last = Le64(e + 40);
    if (last < first) continue;
    found.push_back({first, last - first + 1});
  }
  return found;
}

}  // namespace

PartitionScan FindPartitions(ImageReader& disk, const FileSystemProbe& probe) {
  PartitionScan scan;
  std::vector<SectorRange> ranges;
  uint32_t sector = 512;
  bool gpt = false;
  for (const uint32_t size : {512u, 4096u}) {
    if (disk.size() < 3ull * size) break;
    PartitionScan attempt;
    if (auto found = GptPartitions(disk, size, attempt)) {
      ranges = std::move(*found);
      scan.problems = std::move(attempt.problems);
      scan.repairs = std::move(attempt.repairs);
      sector = size;
      gpt = true;
      break;
    }
  }
  if (!gpt) {
    const auto table = ReadTable(disk, 0);
    if (!table) return scan;
    // 512-byte sectors, unless no partition then starts with a file system and 4096 puts one there.
    auto opening = [&](const std::vector<SectorRange>& found, uint32_t size) {
      return std::any_of(found.begin(), found.end(), [&](const SectorRange& r) { return probe(r.start * size); });
    };
    ranges = MbrPartitions(disk, *table, 512, scan);
    if (!opening(ranges, 512)) {
      PartitionScan attempt;
      std::vector<SectorRange> large = MbrPartitions(disk, *table, 4096, attempt);
      if (opening(large, 4096)) {
        ranges = std::move(large);
        scan.problems = std::move(attempt.problems);
        sector = 4096;
      }
    }
  }
  for (const SectorRange& r : ranges) {
    // Sector numbers a table may hold do not overflow 64-bit bytes at these sizes.
    scan.partitions.push_back({r.start * sector, r.count * sector});
  }
  std::stable_sort(scan.partitions.begin(), scan.partitions.end(),
                   [](const Partition& a, const Partition& b) { return a.offset < b.offset; });
  return scan;
}

}  // namespace salvor::portable
