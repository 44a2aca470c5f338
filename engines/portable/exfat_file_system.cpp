#include "exfat_file_system.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "byte_order.h"
#include "cluster_content.h"
#include "dos_time.h"
#include "fat_table.h"
#include "platform/escaped_names.h"
#include "shared/problem_sink.h"

namespace salvor::portable {
namespace {

constexpr size_t kEntry = 32;
// Entry types; a deletion clears the in-use bit (0x80) and leaves the rest.
constexpr uint8_t kInUse = 0x80;
constexpr uint8_t kBitmapEntry = 0x81, kUpCaseEntry = 0x82, kLabelEntry = 0x83, kFileEntry = 0x85;
constexpr uint8_t kStreamEntry = 0xC0, kNameEntry = 0xC1;
constexpr uint8_t kNoFatChain = 0x02;
constexpr uint16_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kDirectory = 0x10;
// A folder holds at most 256 MiB of entries; more than 64 MiB is not read.
constexpr uint64_t kMaxFolderBytes = 64ull << 20;
constexpr size_t kUpCaseChars = 65536;

struct Geometry {
  uint32_t sectorBytes = 0, clusterBytes = 0, clusterCount = 0, rootCluster = 0;
  uint64_t fatOffset = 0, dataOffset = 0, totalBytes = 0;
};

std::optional<Geometry> ReadGeometry(const uint8_t* b, std::u16string& why) {
  Geometry g;
  const uint32_t sectorShift = b[108], clusterShift = b[109];
  if (sectorShift < 9 || sectorShift > 12 || sectorShift + clusterShift > 25 || b[110] < 1 || b[110] > 2) {
    why = u"the exFAT boot sector holds impossible sizes";
    return std::nullopt;
  }
  g.sectorBytes = 1u << sectorShift;
  g.clusterBytes = 1u << (sectorShift + clusterShift);
  const uint64_t sectors = Le64(b + 72);
  const uint32_t fatSector = Le32(b + 80), fatSectors = Le32(b + 84), heapSector = Le32(b + 88);
  g.clusterCount = Le32(b + 92);
  g.rootCluster = Le32(b + 96);
  g.totalBytes = sectors << sectorShift;
  g.fatOffset = uint64_t{fatSector} << sectorShift;
  g.dataOffset = uint64_t{heapSector} << sectorShift;
  if (sectors == 0 || sectors >> (64 - sectorShift) != 0 || fatSector == 0 || fatSectors == 0 ||
      uint64_t{fatSector} + fatSectors > sectors || heapSector >= sectors || g.clusterCount == 0) {
    why = u"the exFAT boot sector places its table or clusters outside the volume";
    return std::nullopt;
  }
  // Neither the table nor the clusters reach past the volume's end.
  const uint64_t heapClusters = (g.totalBytes - g.dataOffset) / g.clusterBytes;
  const uint64_t tableEntries = (uint64_t{fatSectors} << sectorShift) / 4;
  g.clusterCount = static_cast<uint32_t>(
      std::min<uint64_t>({g.clusterCount, heapClusters, tableEntries >= 2 ? tableEntries - 2 : 0}));
  if (g.clusterCount == 0 || g.rootCluster < 2 || g.rootCluster >= uint64_t{g.clusterCount} + 2) {
    why = u"the exFAT boot sector's root folder lies outside its clusters";
    return std::nullopt;
  }
  return g;
}

// An exFAT timestamp: a DOS date and time in one word, a 10 ms count that may add a
// second, and the writer's offset from UTC in quarter hours when it marks it valid.
int64_t TimeOf(const uint8_t* stamp, uint8_t tenMs, uint8_t utcOffset) {
  const uint32_t v = Le32(stamp);
  int64_t t = DosTimeToUnix(static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v & 0xFFFF));
  if (t == 0) return 0;
  if (tenMs < 200) t += tenMs / 100;
  if (utcOffset & 0x80) {
    const int quarters = (utcOffset & 0x40) ? static_cast<int>(utcOffset & 0x7F) - 128 : (utcOffset & 0x7F);
    t -= int64_t{quarters} * 15 * 60;
  }
  return t;
}

uint16_t SetChecksum(const uint8_t* set, size_t entries) {
  uint16_t sum = 0;
  for (size_t i = 0; i < entries * kEntry; ++i) {
    if (i == 2 || i == 3) continue;
    // A deleted set is summed as it was written, with its in-use bits.
    const uint8_t byte = i % kEntry == 0 ? static_cast<uint8_t>(set[i] | kInUse) : set[i];
    sum = static_cast<uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + byte);
  }
  return sum;
}

// Which clusters hold data: the allocation bitmap, read in pieces as asked.
class AllocationBitmap {
 public:
  AllocationBitmap(ImageReader& volume, ClusterHeap heap, FatTable& table)
      : volume_(volume), heap_(heap), table_(table) {}
  void Place(uint32_t firstCluster, uint64_t bytes, bool contiguous) {
    first_ = firstCluster;
    bytes_ = bytes;
    contiguous_ = contiguous;
  }
  // A cluster the bitmap cannot tell of counts as in use: nothing is taken from it.
  bool IsFree(uint32_t cluster) {
    const uint64_t bit = cluster - 2ull;
    if (bytes_ == 0 || bit / 8 >= bytes_) return false;
    const uint64_t piece = bit / 8 / kPiece;
    auto it = pieces_.find(piece);
    if (it == pieces_.end()) {
      if (pieces_.size() >= kMaxPieces) pieces_.clear();
      it = pieces_.emplace(piece, ReadPiece(piece)).first;
    }
    const uint64_t within = bit / 8 % kPiece;
    return within < it->second.size() && !(it->second[within] & (1u << (bit % 8)));
  }

 private:
  static constexpr uint64_t kPiece = 64 * 1024;
  static constexpr size_t kMaxPieces = 256;

  std::vector<uint8_t> ReadPiece(uint64_t piece) {
    std::vector<uint8_t> out;
    const uint64_t from = piece * kPiece, length = std::min<uint64_t>(kPiece, bytes_ - from);
    const uint64_t per = heap_.clusterBytes;
    std::u16string why;
    // The bitmap's own clusters, as its entry lays them out.
    const uint64_t firstIndex = from / per, lastIndex = (from + length - 1) / per;
    std::vector<uint32_t> clusters;
    if (contiguous_) {
      for (uint64_t i = 0; i <= lastIndex; ++i) clusters.push_back(static_cast<uint32_t>(first_ + i));
    } else {
      clusters = table_.Chain(first_, lastIndex + 1, &why);
    }
    if (clusters.size() <= lastIndex || firstIndex > lastIndex) return out;
    ClusterContent content(volume_, heap_, std::move(clusters), {});
    out.resize(static_cast<size_t>(length));
    out.resize(content.Read(from, out.data(), out.size(), why));
    return out;
  }

  ImageReader& volume_;
  ClusterHeap heap_;
  FatTable& table_;
  uint32_t first_ = 0;
  uint64_t bytes_ = 0;
  bool contiguous_ = false;
  std::map<uint64_t, std::vector<uint8_t>> pieces_;
};

// One file's entry set, taken apart.
struct EntrySet {
  bool deleted = false;
  uint16_t attributes = 0;
  uint8_t streamFlags = 0;
  uint32_t firstCluster = 0;
  uint64_t validLength = 0, dataLength = 0;
  std::u16string name;
  uint16_t nameHash = 0;
  int64_t created = 0, modified = 0;
};

class ExFatFileSystem final : public FileSystem {
 public:
  ExFatFileSystem(ImageReader& volume, const Geometry& g)
      : volume_(volume), g_(g), table_(volume, g.fatOffset, 32, g.clusterCount),
        bitmap_(volume, Heap(), table_) {
    ReadOwnEntries();
  }

  FsKind kind() const override { return FsKind::ExFat; }
  uint64_t bytes() const override { return g_.totalBytes; }
  FileRef Root() const override { return FileRef{g_.rootCluster, 0, FileRef::kFolder}; }
  std::u16string Label() override { return label_; }

  bool List(const FileRef& folder, std::vector<FsEntry>& entries, std::u16string& why) override {
    std::vector<uint8_t> bytes;
    if (!FolderBytes(folder, bytes, why)) return false;
    const bool folderDeleted = (folder.flags & FileRef::kDeleted) != 0;
    for (size_t at = 0; at + kEntry <= bytes.size(); at += kEntry) {
      const uint8_t type = bytes[at];
      if (type == 0) break;  // nothing is written after the end mark
      if ((type | kInUse) != kFileEntry) continue;
      const size_t count = size_t{bytes[at + 1]} + 1;
      if (count < 3 || count > 19 || at + count * kEntry > bytes.size()) continue;
      std::optional<EntrySet> set = ParseSet(bytes.data() + at, count, folderDeleted);
      if (!set) continue;
      at += (count - 1) * kEntry;
      entries.push_back(EntryOf(*set, folderDeleted));
    }
    std::stable_partition(entries.begin(), entries.end(), [](const FsEntry& e) { return !e.facts.deleted; });
    return true;
  }

  std::unique_ptr<FileContent> Open(const FileRef& file, uint64_t size, std::u16string& why) override {
    std::u16string stop;
    std::vector<uint32_t> clusters;
    if (size > 0 && !Clusters(file, size, clusters, stop, why)) return nullptr;
    return std::make_unique<ClusterContent>(volume_, Heap(), std::move(clusters), std::move(stop), file.extra);
  }

  bool ForEachFreeRun(const std::function<bool(uint64_t begin, uint64_t end)>& each) override {
    return ForEachFreeHeapRun(Heap(), g_.clusterCount, [this](uint64_t c) { return bitmap_.IsFree(static_cast<uint32_t>(c)); },
                              each);
  }

  carve::ClusterLayout Clusters() override {
    return HeapClusters(Heap(), g_.clusterCount, [this](uint64_t c) { return bitmap_.IsFree(static_cast<uint32_t>(c)); });
  }

 private:
  ClusterHeap Heap() const { return ClusterHeap{g_.dataOffset, g_.clusterBytes}; }

  // The clusters of `bytes` of a file or folder: a contiguous run, its chain in the
  // table, or for a deleted one the free clusters from its first one on.
  bool Clusters(const FileRef& file, uint64_t bytes, std::vector<uint32_t>& clusters, std::u16string& stop,
                std::u16string& why) {
    if (!table_.InRange(file.meta)) {
      why = u"its first cluster " + DecimalText(file.meta) + u" lies outside the volume";
      return false;
    }
    const auto first = static_cast<uint32_t>(file.meta);
    const uint64_t need = (bytes + g_.clusterBytes - 1) / g_.clusterBytes;
    if (file.flags & FileRef::kDeleted) {
      if (!bitmap_.IsFree(first)) {
        why = u"its first cluster is in use by another file";
        return false;
      }
      FreeClustersFrom(first, need, g_.clusterCount, [this](uint64_t c) { return bitmap_.IsFree(static_cast<uint32_t>(c)); },
                       clusters, stop);
    } else if (file.flags & FileRef::kContiguous) {
      for (uint64_t c = first; clusters.size() < need && table_.InRange(c); ++c) {
        clusters.push_back(static_cast<uint32_t>(c));
      }
      if (clusters.size() < need) stop = u"its clusters run past the end of the volume";
    } else {
      clusters = table_.Chain(first, need, &stop);
    }
    return true;
  }

  bool FolderBytes(const FileRef& folder, std::vector<uint8_t>& bytes, std::u16string& why) {
    // The root's length is its chain's; another folder's is in its stream entry.
    const bool root = folder.meta == g_.rootCluster && !(folder.flags & FileRef::kDeleted);
    const uint64_t length = root ? kMaxFolderBytes : std::min(folder.extra, kMaxFolderBytes);
    std::vector<uint32_t> clusters;
    std::u16string stop;
    if (length == 0) return true;
    if (!Clusters(folder, length, clusters, stop, why)) return false;
    if (root) stop.clear();  // the chain's end is the root's end
    const uint64_t held = uint64_t{clusters.size()} * g_.clusterBytes;
    ClusterContent content(volume_, Heap(), std::move(clusters), std::move(stop));
    bytes.resize(static_cast<size_t>(std::min(length, held)));
    bytes.resize(content.Read(0, bytes.data(), bytes.size(), why));
    if (bytes.empty()) {
      if (why.empty()) why = u"it has no clusters";
      return false;
    }
    return true;
  }

  // A set whose entries do not agree is no file: a live one is still listed when only
  // its checksum is wrong (nothing is lost by showing it), a deleted one only when its
  // checksum and its name's hash hold, since its clusters may be anything by now.
  std::optional<EntrySet> ParseSet(const uint8_t* e, size_t count, bool inDeletedFolder) {
    EntrySet set;
    set.deleted = !(e[0] & kInUse);
    const uint8_t* stream = e + kEntry;
    if ((stream[0] & ~kInUse) != (kStreamEntry & ~kInUse) || ((stream[0] & kInUse) != 0) == set.deleted) return {};
    for (size_t i = 2; i < count; ++i) {
      const uint8_t type = e[i * kEntry];
      if ((type & ~kInUse) != (kNameEntry & ~kInUse)) {
        if (i == 2) return {};
        count = i;  // other secondary entries (vendor ones) end the names
        break;
      }
    }
    set.attributes = Le16(e + 4);
    set.created = TimeOf(e + 8, e[20], e[22]);
    set.modified = TimeOf(e + 12, e[21], e[23]);
    set.streamFlags = stream[1];
    const uint8_t nameLength = stream[3];
    set.nameHash = Le16(stream + 4);
    set.validLength = Le64(stream + 8);
    set.firstCluster = Le32(stream + 20);
    set.dataLength = Le64(stream + 24);
    for (size_t i = 2; i < count && set.name.size() < nameLength; ++i) {
      for (int c = 0; c < 15 && set.name.size() < nameLength; ++c) set.name += static_cast<char16_t>(Le16(e + i * kEntry + 2 + 2 * c));
    }
    if (nameLength == 0 || set.name.size() < nameLength) return {};
    const bool checksumHolds = SetChecksum(e, size_t{e[1]} + 1) == Le16(e + 2);
    if ((set.deleted || inDeletedFolder) && (!checksumHolds || (upCaseRead_ && NameHash(set.name) != set.nameHash))) {
      return {};
    }
    set.validLength = std::min(set.validLength, set.dataLength);
    set.dataLength = std::min(set.dataLength, g_.totalBytes);
    return set;
  }

  FsEntry EntryOf(const EntrySet& set, bool inDeletedFolder) const {
    FsEntry entry;
    entry.name = os::EscapeForWindowsName(set.name);
    entry.folder = (set.attributes & kDirectory) != 0;
    entry.size = entry.folder ? 0 : set.dataLength;
    entry.created = set.created;
    entry.modified = set.modified;
    entry.facts.readOnly = (set.attributes & kReadOnly) != 0;
    entry.facts.hidden = (set.attributes & kHidden) != 0;
    entry.facts.system = (set.attributes & kSystem) != 0;
    entry.facts.deleted = set.deleted || inDeletedFolder;
    entry.ref.meta = set.firstCluster;
    // A folder carries its length, a file the length of what was written of it.
    entry.ref.extra = entry.folder ? set.dataLength : set.validLength;
    entry.ref.flags = (entry.folder ? FileRef::kFolder : 0) | (entry.facts.deleted ? FileRef::kDeleted : 0) |
                      ((set.streamFlags & kNoFatChain) ? FileRef::kContiguous : 0);
    return entry;
  }

  // The root's entries of the file system itself: the label, the allocation bitmap
  // (the first one: a second is for the second table, which is not read), the up-case table.
  void ReadOwnEntries() {
    std::vector<uint8_t> root;
    std::u16string why;
    // The bitmap is not known yet: the root is read through its chain alone.
    if (!FolderBytes(Root(), root, why)) return;
    bool bitmapSeen = false;
    for (size_t at = 0; at + kEntry <= root.size(); at += kEntry) {
      const uint8_t* e = root.data() + at;
      if (e[0] == 0) break;
      if (e[0] == kLabelEntry) {
        const size_t chars = std::min<size_t>(e[1], 11);
        label_.clear();
        for (size_t i = 0; i < chars; ++i) label_ += static_cast<char16_t>(Le16(e + 2 + 2 * i));
      } else if (e[0] == kBitmapEntry && !bitmapSeen) {
        bitmapSeen = true;
        const uint64_t bytes = std::min<uint64_t>(Le64(e + 24), (uint64_t{g_.clusterCount} + 7) / 8);
        bitmap_.Place(Le32(e + 20), table_.InRange(Le32(e + 20)) ? bytes : 0, false);
      } else if (e[0] == kUpCaseEntry) {
        ReadUpCase(Le32(e + 20), Le64(e + 24), Le32(e + 4));
      }
    }
    if (!bitmapSeen) engine::ReportProblem(u"exFAT", u"no allocation bitmap: deleted files are not saved");
  }

  // The up-case table, stored with runs of unchanged characters compressed (0xFFFF, count).
  void ReadUpCase(uint32_t first, uint64_t length, uint32_t checksum) {
    if (!table_.InRange(first) || length == 0 || length > 2 * kUpCaseChars * 2) return;
    std::vector<uint32_t> clusters;
    std::u16string stop, why;
    clusters = table_.Chain(first, (length + g_.clusterBytes - 1) / g_.clusterBytes, &stop);
    ClusterContent content(volume_, Heap(), std::move(clusters), stop);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (content.Read(0, bytes.data(), bytes.size(), why) != bytes.size()) return;
    uint32_t sum = 0;
    for (const uint8_t b : bytes) sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + b;
    if (sum != checksum) {
      engine::ReportProblem(u"exFAT", u"the up-case table fails its checksum: names are not checked against it");
      return;
    }
    upCase_.resize(kUpCaseChars);
    for (size_t c = 0; c < kUpCaseChars; ++c) upCase_[c] = static_cast<char16_t>(c);
    size_t next = 0;
    for (size_t at = 0; at + 1 < bytes.size() && next < kUpCaseChars; at += 2) {
      const char16_t v = Le16(bytes.data() + at);
      if (v == 0xFFFF && at + 3 < bytes.size()) {
        next += Le16(bytes.data() + at + 2);
        at += 2;
      } else {
        upCase_[next++] = v;
      }
    }
    upCaseRead_ = true;
  }

  uint16_t NameHash(const std::u16string& name) const {
    uint16_t hash = 0;
    for (const char16_t c : name) {
      const char16_t up = upCase_[c];
      for (const uint8_t b : {static_cast<uint8_t>(up & 0xFF), static_cast<uint8_t>(up >> 8)}) {
        hash = static_cast<uint16_t>(((hash & 1) ? 0x8000 : 0) + (hash >> 1) + b);
      }
    }
    return hash;
  }

  ImageReader& volume_;
  Geometry g_;
  FatTable table_;
  AllocationBitmap bitmap_;
  std::u16string label_;
  std::vector<char16_t> upCase_;
  bool upCaseRead_ = false;
};

}  // namespace

bool IsExFatBootSector(const uint8_t* b) {
  if (b[510] != 0x55 || b[511] != 0xAA || std::memcmp(b + 3, "EXFAT   ", 8) != 0) return false;
  std::u16string why;
  return ReadGeometry(b, why).has_value();
}

std::unique_ptr<FileSystem> OpenExFat(ImageReader& volume, std::u16string& why) {
  uint8_t boot[kBootSectorBytes];
  if (!ReadBootSector(volume, boot, why)) return nullptr;
  const std::optional<Geometry> g = ReadGeometry(boot, why);
  if (!g) return nullptr;
  return std::make_unique<ExFatFileSystem>(volume, *g);
}

}  // namespace salvor::portable
