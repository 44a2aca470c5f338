/*
 * Reads FAT12, FAT16 and FAT32 volumes. The boot sector is turned into a checked geometry, from
 * which the file system object knows where its table, root folder and clusters lie. Listing loads
 * a folder's bytes and joins each short entry with the long-name entries before it; the reference
 * made for an entry carries its first cluster and flags, and Open later needs just these and the
 * size. Live files and folders follow their chain in the table, while deleted ones have lost
 * theirs and are read from clusters that are still free.
 */
#include "fat_file_system.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "byte_order.h"
#include "cluster_content.h"
#include "dos_time.h"
#include "fat_table.h"
#include "platform/escaped_names.h"

namespace salvor::portable {
namespace {

constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kLabel = 0x08, kDirectory = 0x10;
constexpr uint8_t kLongName = 0x0F;
constexpr uint8_t kDeletedMark = 0xE5;
// A FAT folder holds at most 65,536 entries.
constexpr uint64_t kMaxFolderBytes = 65536 * 32;
constexpr size_t kEntry = 32;

// The upper half of code page 437, in which short names are written.
constexpr char16_t kCp437High[] =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// 128 characters and the closing null. OemChar subtracts 0x80 from a byte and indexes without a
// check, so a character lost from the table would shift the later ones and let 0xFF give the null.
static_assert(sizeof kCp437High / sizeof kCp437High[0] == 129);

// Zero needs its own test, since 0 & (0 - 1) is 0 as well. Without it a boot sector with no
// sectors per cluster would pass and ReadGeometry would divide by zero.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Rotates the sum right by one bit before adding each byte, so a sum of 0x01 becomes 0x80. It
// covers all 11 stored bytes, padding blanks included, and must be taken from the raw entry, not
// from the name as shown.
uint8_t ShortNameChecksum(const uint8_t* name) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
  return sum;
}

char16_t OemChar(uint8_t c) { return c < 0x80 ? c : kCp437High[c - 0x80]; }

// A character no short name holds: where a deleted entry's bytes are something else.
bool IsShortNameByte(uint8_t c) {
  return c >= 0x20 && std::strchr("\"*+,/:;<=>?[\\]|", c) == nullptr;
}

struct Geometry {
  uint32_t sectorBytes = 0, clusterBytes = 0, clusterCount = 0, rootCluster = 0, rootEntries = 0;
  uint64_t fatOffset = 0, rootOffset = 0, dataOffset = 0, totalBytes = 0;
  FsKind kind = FsKind::Fat32;
};

// Nothing from the sector is used for a division or an offset before it has been checked. On
// failure the reason is left in why and no geometry is returned.
std::optional<Geometry> ReadGeometry(const uint8_t* b, std::u16string& why) {
  Geometry g;
  g.sectorBytes = Le16(b + 11);
  const uint32_t perCluster = b[13], reserved = Le16(b + 14), fats = b[16];
  g.rootEntries = Le16(b + 17);
  // The 16-bit field counts when it is set; zero means that the number is in the 32-bit field. The
  // table length below follows the same rule.
  const uint32_t total = Le16(b + 19) != 0 ? Le16(b + 19) : Le32(b + 32);
  const uint32_t fatSectors = Le16(b + 22) != 0 ? Le16(b + 22) : Le32(b + 36);
  if (g.sectorBytes < 512 || g.sectorBytes > 4096 || !IsPowerOfTwo(g.sectorBytes) || !IsPowerOfTwo(perCluster) ||
      reserved == 0 || fats == 0 || fats > 4 || fatSectors == 0 || total == 0) {
    why = u"the FAT boot sector holds impossible sizes";
    return std::nullopt;
  }
  g.clusterBytes = g.sectorBytes * perCluster;
  if (g.clusterBytes > 2u << 20) {
    why = u"the FAT boot sector gives clusters of more than 2 MiB";
    return std::nullopt;
  }
  const uint64_t rootSectors = (uint64_t{g.rootEntries} * 32 + g.sectorBytes - 1) / g.sectorBytes;
  // Summed in 64 bits, since the product of two values from the sector could overflow 32. A floppy
  // with 1 reserved sector, 2 tables of 9 sectors and 224 root entries has 14 root sectors, and
  // its data begins at sector 33.
  const uint64_t firstData = reserved + uint64_t{fats} * fatSectors + rootSectors;
  if (firstData >= total) {
    why = u"the FAT boot sector leaves no room for data";
    return std::nullopt;
  }
  const uint64_t clusters = (total - firstData) / perCluster;
  // The number of clusters alone decides the kind, not any text in the sector. With 2880 sectors,
  // 33 of them before the data and one sector per cluster, 2847 clusters remain, which is below
  // 4085 and so FAT12.
  g.kind = clusters < 4085 ? FsKind::Fat12 : clusters < 65525 ? FsKind::Fat16 : FsKind::Fat32;
  if (g.kind == FsKind::Fat32 && Le16(b + 22) != 0) {
    why = u"a FAT32 by its size, but its boot sector is laid out as FAT12/16";
    return std::nullopt;
  }
  // The table must have an entry for every cluster.
  const uint32_t bits = g.kind == FsKind::Fat12 ? 12 : g.kind == FsKind::Fat16 ? 16 : 32;
  const uint64_t entries = uint64_t{fatSectors} * g.sectorBytes * 8 / bits;
  // The first two table entries stand for no cluster. A FAT12 table of 9 sectors of 512 bytes has
  // 3072 entries, enough for 3070 clusters, so a volume of 2847 keeps its count.
  g.clusterCount = static_cast<uint32_t>(std::min<uint64_t>(clusters, entries >= 2 ? entries - 2 : 0));
  g.fatOffset = uint64_t{reserved} * g.sectorBytes;
  g.rootOffset = (reserved + uint64_t{fats} * fatSectors) * g.sectorBytes;
  g.dataOffset = firstData * g.sectorBytes;
  g.totalBytes = uint64_t{total} * g.sectorBytes;
  // On FAT12/16 the root cluster stays 0, which FolderBytes takes as the sign for the fixed root
  // area.
  if (g.kind == FsKind::Fat32) g.rootCluster = Le32(b + 44);
  return g;
}

class FatFileSystem final : public FileSystem {
 public:
  FatFileSystem(ImageReader& volume, const Geometry& g)
      : volume_(volume), g_(g),
        table_(volume, g.fatOffset, g.kind == FsKind::Fat12 ? 12 : g.kind == FsKind::Fat16 ? 16 : 32, g.clusterCount) {}

  FsKind kind() const override { return g_.kind; }
  uint64_t bytes() const override { return g_.totalBytes; }
  FileRef Root() const override { return FileRef{g_.rootCluster, 0, FileRef::kFolder}; }

  std::u16string Label() override {
    std::vector<uint8_t> root;
    std::u16string why;
    if (!FolderBytes(Root(), root, why)) return {};
    for (size_t at = 0; at + kEntry <= root.size(); at += kEntry) {
      const uint8_t* e = root.data() + at;
      if (e[0] == 0) break;
      // A long-name entry has the label bit set too, as 0x0F includes 0x08, so it must be ruled
      // out before the bit is tested.
      if (e[0] == kDeletedMark || e[11] == kLongName || !(e[11] & kLabel)) continue;
      std::u16string label;
      for (int i = 0; i < 11; ++i) label += OemChar(e[i]);
      return label;
    }
    return {};
  }

  bool List(const FileRef& folder, std::vector<FsEntry>& entries, std::u16string& why) override {
    std::vector<uint8_t> bytes;
    if (!FolderBytes(folder, bytes, why)) return false;
    const bool folderDeleted = (folder.flags & FileRef::kDeleted) != 0;
    // These point into bytes, which must not be resized while the loop runs.
    std::vector<const uint8_t*> longParts;  // the long-name entries before the next short one
    for (size_t at = 0; at + kEntry <= bytes.size(); at += kEntry) {
      const uint8_t* e = bytes.data() + at;
      if (e[0] == 0) break;  // nothing is written after the end mark
      if (e[11] == kLongName) {
        longParts.push_back(e);
        continue;
      }
      const bool deleted = e[0] == kDeletedMark;
      std::vector<const uint8_t*> parts;
      // Every short entry takes the collected parts, even one that is skipped below. Otherwise the
      // long name of a skipped entry would be offered to the next one.
      parts.swap(longParts);
      if (e[11] & kLabel) continue;
      // The folder's links to itself and to its parent are left out; following them would lead a
      // walk of the tree in circles.
      if (e[0] == '.' && (e[1] == ' ' || (e[1] == '.' && e[2] == ' '))) continue;
      if (deleted && !PlausibleDeleted(e)) continue;
      FsEntry entry = EntryOf(e, parts, deleted);
      // What lies in a deleted folder counts as deleted even when its own entry has no mark, so
      // that Open looks for free clusters instead of a chain.
      entry.facts.deleted = deleted || folderDeleted;
      if (entry.facts.deleted) entry.ref.flags |= FileRef::kDeleted;
      entries.push_back(std::move(entry));
    }
    // Live entries come first, and each group keeps its order on disk.
    std::stable_partition(entries.begin(), entries.end(), [](const FsEntry& e) { return !e.facts.deleted; });
    return true;
  }

  std::unique_ptr<FileContent> Open(const FileRef& file, uint64_t size, std::u16string& why) override {
    std::vector<uint32_t> clusters;
    std::u16string stop;
    const uint64_t need = (size + g_.clusterBytes - 1) / g_.clusterBytes;
    // Must come before the range check: an empty file has first cluster 0, which would be refused
    // there. For other sizes need is rounded up, so 5000 bytes in clusters of 4096 take 2.
    if (size == 0) return std::make_unique<ClusterContent>(volume_, Heap(), clusters, stop);
    if (!table_.InRange(file.meta)) {
      why = u"its first cluster " + DecimalText(file.meta) + u" lies outside the volume";
      return nullptr;
    }
    const auto first = static_cast<uint32_t>(file.meta);
    if (file.flags & FileRef::kDeleted) {
      // Its chain is cleared: its content is taken from the free clusters from its first one on.
      if (!table_.IsFree(first)) {
        why = u"its first cluster is in use by another file";
        return nullptr;
      }
      FreeClustersFrom(first, need, g_.clusterCount, [this](uint64_t c) { return table_.IsFree(static_cast<uint32_t>(c)); },
                       clusters, stop);
    } else {
      clusters = table_.Chain(first, need, &stop);
    }
    return std::make_unique<ClusterContent>(volume_, Heap(), std::move(clusters), std::move(stop));
  }

  bool ForEachFreeRun(const std::function<bool(uint64_t begin, uint64_t end)>& each) override {
    return ForEachFreeHeapRun(Heap(), g_.clusterCount, [this](uint64_t c) { return table_.IsFree(static_cast<uint32_t>(c)); },
                              each);
  }

  carve::ClusterLayout Clusters() override {
    return HeapClusters(Heap(), g_.clusterCount, [this](uint64_t c) { return table_.IsFree(static_cast<uint32_t>(c)); });
  }

 private:
  ClusterHeap Heap() const { return ClusterHeap{g_.dataOffset, g_.clusterBytes}; }

  // A deleted entry is trusted as far as its bytes still look like one.
  bool PlausibleDeleted(const uint8_t* e) const {
    // Starts at 1 because the deletion mark has replaced byte 0.
    for (int i = 1; i < 11; ++i) {
      if (!IsShortNameByte(e[i])) return false;
    }
    // The two top attribute bits are reserved, so an entry that has one set is taken for other
    // data.
    if (e[11] & 0xC0) return false;
    const uint32_t cluster = FirstCluster(e);
    return cluster == 0 || table_.InRange(cluster);
  }

  uint32_t FirstCluster(const uint8_t* e) const {
    // Only FAT32 keeps the upper half of the cluster number here. A high word of 1 and a low word
    // of 5 give cluster 65541.
    const uint32_t high = g_.kind == FsKind::Fat32 ? uint32_t{Le16(e + 20)} << 16 : 0;
    return high | Le16(e + 26);
  }

  FsEntry EntryOf(const uint8_t* e, const std::vector<const uint8_t*>& parts, bool deleted) const {
    FsEntry entry;
    std::u16string longName = LongName(e, parts, deleted);
    entry.name = os::EscapeForWindowsName(longName.empty() ? ShortName(e, deleted) : longName);
    entry.folder = (e[11] & kDirectory) != 0;
    // A damaged entry can claim almost 4 GiB on a small volume; no file is reported larger than
    // the volume itself.
    entry.size = entry.folder ? 0 : std::min<uint64_t>(Le32(e + 28), g_.totalBytes);
    entry.created = DosTimeToUnix(Le16(e + 16), Le16(e + 14));
    entry.modified = DosTimeToUnix(Le16(e + 24), Le16(e + 22));
    entry.facts.readOnly = (e[11] & kReadOnly) != 0;
    entry.facts.hidden = (e[11] & kHidden) != 0;
    entry.facts.system = (e[11] & kSystem) != 0;
    entry.ref.meta = FirstCluster(e);
    entry.ref.flags = entry.folder ? FileRef::kFolder : 0;
    return entry;
  }

  static std::u16string ShortName(const uint8_t* e, bool deleted) {
    // Two bits record that the base or the extension was typed in lower case, which spares a long
    // name. README.TXT with both set is shown as readme.txt.
    const bool lowerBase = (e[12] & 0x08) != 0, lowerExt = (e[12] & 0x10) != 0;
    auto part = [](const uint8_t* p, int n, bool lower) {
      std::u16string s;
      for (int i = 0; i < n; ++i) {
        char16_t c = OemChar(p[i]);
        if (lower && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        s += c;
      }
      // For a part of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
      // whole part is erased.
      s.erase(s.find_last_not_of(u' ') + 1);
      return s;
    };
    std::u16string name = part(e, 8, lowerBase);
    if (!name.empty()) {
      if (deleted) name[0] = u'_';  // the deletion overwrote the first letter
      else if (e[0] == 0x05) name[0] = OemChar(kDeletedMark);  // a real 0xE5 first byte
    }
    const std::u16string ext = part(e + 8, 3, lowerExt);
    return ext.empty() ? name : name + u'.' + ext;
  }

  // The long name of the entries before a short one, when they belong to it: the same
  // checksum in each, in sequence, matching the short name's. A deletion keeps the
  // checksums but overwrites the sequence numbers and the short name's first byte: the
  // parts must then still agree with each other and with what is left of the short name.
  static std::u16string LongName(const uint8_t* e, const std::vector<const uint8_t*>& parts, bool deleted) {
    // Twenty parts of 13 characters hold 260, enough for the 255 that a long name may have.
    if (parts.empty() || parts.size() > 20) return {};
    const uint8_t checksum = parts.front()[13];
    for (size_t i = 0; i < parts.size(); ++i) {
      const uint8_t* p = parts[i];
      if (p[13] != checksum || (p[0] == kDeletedMark) != deleted) return {};
      // The parts lie on disk in reverse: three of them are numbered 3, 2, 1. A gap or a part left
      // over from another name breaks the count, and the short name is used instead.
      if (!deleted && (p[0] & 0x1F) != parts.size() - i) return {};
    }
    // The bit 0x40 marks the end of the name, which is the part stored first. Without it the
    // beginning of the set is missing.
    if (!deleted && !(parts.front()[0] & 0x40)) return {};
    uint8_t name[11];
    std::memcpy(name, e, 11);
    if (deleted) {
      // Exactly one first byte gives the stored checksum: it must be one a short name holds.
      int found = -1;
      for (int c = 0; c < 256 && found < 0; ++c) {
        name[0] = static_cast<uint8_t>(c);
        if (ShortNameChecksum(name) == checksum) found = c;
      }
      if (found < 0 || found == kDeletedMark || !IsShortNameByte(static_cast<uint8_t>(found)) || found == ' ') return {};
    } else if (ShortNameChecksum(name) != checksum) {
      return {};
    }
    std::u16string text;
    // Read backwards, since the part next to the short entry holds the start of the name.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      const uint8_t* p = *it;
      // The 13 characters lie in three groups of 5, 6 and 2, around the attribute, checksum and
      // cluster fields.
      for (const int at : {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30}) {
        const char16_t c = Le16(p + at);
        // A null ends the name and 0xFFFF fills the rest. A name that fills its last part exactly
        // has no null and ends with the loop.
        if (c == 0) return text;
        if (c == 0xFFFF) continue;
        text += c;
      }
    }
    return text;
  }

  // The bytes of a folder: the fixed root of FAT12/16, a live folder's chain, or the
  // first cluster of a deleted one (its chain is cleared) when it still holds a folder.
  bool FolderBytes(const FileRef& folder, std::vector<uint8_t>& bytes, std::u16string& why) {
    if (g_.kind != FsKind::Fat32 && folder.meta == 0) {
      bytes.resize(size_t{g_.rootEntries} * kEntry);
      // The fixed root is read whole or not at all, unlike a chain, of which the part before a
      // read error is kept.
      if (volume_.Read(g_.rootOffset, bytes.data(), bytes.size()) != bytes.size()) {
        why = u"the root folder cannot be read";
        return false;
      }
      return true;
    }
    if (!table_.InRange(folder.meta)) {
      why = u"its first cluster " + DecimalText(folder.meta) + u" lies outside the volume";
      return false;
    }
    std::vector<uint32_t> chain;
    std::u16string stop;
    const bool deleted = (folder.flags & FileRef::kDeleted) != 0;
    if (deleted) {
      if (!table_.IsFree(static_cast<uint32_t>(folder.meta))) {
        why = u"its first cluster is in use by another file";
        return false;
      }
      // Only this cluster can be tied to the folder, so entries that lay in later clusters are not
      // listed.
      chain.push_back(static_cast<uint32_t>(folder.meta));
    } else {
      // The limit bounds the walk even if a damaged chain loops: with clusters of 4096 bytes it is
      // 513.
      chain = table_.Chain(static_cast<uint32_t>(folder.meta), kMaxFolderBytes / g_.clusterBytes + 1, &stop);
    }
    bytes.resize(chain.size() * g_.clusterBytes);
    size_t filled = 0;
    for (const uint32_t c : chain) {
      // Clusters are numbered from 2. With data at byte 16896 and clusters of 512 bytes, cluster 5
      // begins at 18432.
      const uint64_t from = g_.dataOffset + uint64_t{c - 2} * g_.clusterBytes;
      if (volume_.Read(from, bytes.data() + filled, g_.clusterBytes) != g_.clusterBytes) {
        stop = u"the volume cannot be read at byte " + DecimalText(from);
        break;
      }
      filled += g_.clusterBytes;
    }
    bytes.resize(filled);
    // A subfolder's first entry is its own "." with the folder attribute. If that is gone, the
    // cluster has been written over and its bytes must not be read as entries.
    if (deleted && (bytes.size() < kEntry || bytes[0] != '.' || !(bytes[11] & kDirectory))) {
      why = u"its first cluster holds no folder any more";
      return false;
    }
    if (filled == 0) {
      why = stop.empty() ? u"it has no clusters" : stop;
      return false;
    }
    return true;
  }

  // Held by reference, so the volume must outlive this object.
  ImageReader& volume_;
  Geometry g_;
  FatTable table_;
};

}  // namespace

bool IsFatBootSector(const uint8_t* b) {
  if (b[510] != 0x55 || b[511] != 0xAA) return false;
  // A FAT boot sector begins with a jump instruction. NTFS and exFAT sectors do so too, but they
  // hold zero where FAT counts its tables, so ReadGeometry turns them down.
  if (b[0] != 0xEB && b[0] != 0xE9) return false;
  std::u16string why;
  return ReadGeometry(b, why).has_value();
}

std::unique_ptr<FileSystem> OpenFat(ImageReader& volume, std::u16string& why) {
  uint8_t boot[kBootSectorBytes];
  if (!ReadBootSector(volume, boot, why)) return nullptr;
  // The checks are made again here, so opening does not depend on IsFatBootSector having been
  // called first.
  const std::optional<Geometry> g = ReadGeometry(boot, why);
  if (!g) return nullptr;
  return std::make_unique<FatFileSystem>(volume, *g);
}

}  // namespace salvor::portable
