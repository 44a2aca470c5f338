/*
 * Reads an NTFS volume from an image through the MFT, without help from the system. OpenNtfs
 * checks the boot sector with ReadGeometry, builds the file system and calls Start, which must
 * find the MFT's runs before other calls can work. Listing goes through Scan, which fills nodes_,
 * children_ and orphans_ once, on first use; the entries carry a FileRef that Open later takes
 * back. Open gathers a file's attributes with LoadAttributes, joins the pieces with Stream and
 * hands back content held in memory or read through a run list. Sizes and offsets taken from the
 * volume are checked against their record, attribute or volume before they steer a read.
 */
#include "ntfs_file_system.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "byte_order.h"
#include "cluster_content.h"
#include "lznt1.h"
#include "platform/escaped_names.h"
#include "shared/problem_sink.h"

namespace salvor::portable {
namespace {

// The attribute types the parser acts on, compared with the first four bytes of each attribute.
// kEnd closes a record's attributes and has no length of its own to follow.
constexpr uint32_t kStandardInformation = 0x10, kAttributeList = 0x20, kFileName = 0x30, kVolumeName = 0x60,
                   kData = 0x80, kEnd = 0xFFFFFFFFu;
constexpr uint64_t kRootRecord = 5, kVolumeRecord = 3, kBitmapRecord = 6;
// NTFS keeps its own metadata ($MFT … $Extend and the reserved records) below this.
constexpr uint64_t kFirstUserRecord = 24;
constexpr uint8_t kDosNamespace = 2;
constexpr uint16_t kCompressed = 0x0001, kEncrypted = 0x4000;
// Bounds the buffer for a non-resident attribute list, whose size is read from the volume and
// could be anything.
constexpr size_t kMaxAttributeListBytes = 256 * 1024;
constexpr uint64_t kMaxRecords = uint64_t{1} << 32;
// Stands for "no cluster" in a run and for "no unit decoded yet" in RunContent.
constexpr uint64_t kNone = ~uint64_t{0};

// A file reference packs the record number in its low 48 bits and the sequence number in its high
// 16: 0x0005000000000018 means record 24 at sequence 5.
uint64_t RecordOf(uint64_t reference) { return reference & 0x0000FFFFFFFFFFFFull; }
uint16_t SequenceOf(uint64_t reference) { return static_cast<uint16_t>(reference >> 48); }

// Maps `length` clusters of a stream, from cluster `vcn` on, to the clusters of the volume from
// `lcn` on. Runs are kept in ascending VCN order, which RunAt's binary search needs.
struct Run {
  uint64_t vcn = 0, length = 0;
  uint64_t lcn = kNone;  // kNone: sparse
};

// One attribute as parsed from one record. A resident one fills `value`, a non-resident one
// `runs`; a stream spread over several records is several of these until Stream joins them.
struct Attribute {
  uint32_t type = 0;
  uint16_t flags = 0, id = 0;
  std::u16string name;
  bool resident = true;
  std::vector<uint8_t> value;  // resident
  // initSize is kept at or below dataSize; the bytes between the two read as zeros whatever the
  // clusters hold.
  uint64_t startVcn = 0, lastVcn = 0, dataSize = 0, initSize = 0;
  // A power of two, in clusters: 4 means units of 16 clusters.
  uint16_t compressionUnit = 0;
  std::vector<Run> runs;
};

// The record's update-sequence fixups: the last two bytes of each 512-byte stride were
// saved in the array and replaced by the sequence number. False for a torn record.
bool ApplyFixups(uint8_t* r, size_t size) {
  // The array holds the check value and then one saved pair per stride. A 1024-byte record has a
  // count of 3: the check, the pair for bytes 510 and 511, and the pair for bytes 1022 and 1023.
  const uint16_t offset = Le16(r + 4), count = Le16(r + 6);
  // The count must cover at least one stride, and neither the array nor the last stride may pass
  // the record's end, since the loop below writes there.
  if (count < 2 || offset + size_t{count} * 2 > size || (count - 1) * size_t{512} > size) return false;
  const uint16_t check = Le16(r + offset);
  for (uint16_t i = 1; i < count; ++i) {
    uint8_t* end = r + size_t{i} * 512 - 2;
    // The strides before this one have already been restored, so a record that fails here is left
    // half changed and its callers drop it.
    if (Le16(end) != check) return false;
    std::memcpy(end, r + offset + size_t{i} * 2, 2);
  }
  return true;
}

// A runlist: lengths and LCN deltas of variable width. False when it breaks its format
// or leaves the volume; runs read until then are kept.
bool DecodeRuns(const uint8_t* p, size_t size, uint64_t startVcn, uint64_t clusters, std::vector<Run>& runs,
                std::u16string& why) {
  size_t i = 0;
  uint64_t vcn = startVcn;
  int64_t lcn = 0;
  while (i < size && p[i] != 0) {
    // The header byte holds two widths: low half for the length, high half for the LCN delta. 0x21
    // means one length byte followed by two delta bytes.
    const unsigned lengthBytes = p[i] & 0x0F, offsetBytes = p[i] >> 4;
    ++i;
    if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 || i + lengthBytes + offsetBytes > size) {
      why = u"its run list breaks its format";
      return false;
    }
    const uint64_t length = LittleEndian(p + i, static_cast<int>(lengthBytes));
    i += lengthBytes;
    // With no delta bytes the run stays sparse, and `lcn` keeps its value, so the next delta
    // counts from the last real run.
    Run run{vcn, length, kNone};
    if (offsetBytes > 0) {
      uint64_t delta = LittleEndian(p + i, static_cast<int>(offsetBytes));
      // The delta is signed, so its top bit is spread over the unused high bytes. A single byte
      // 0xFE becomes -2, and a run after one at LCN 100 starts at 98. Eight bytes fill the value
      // already, and a shift by 64 would be undefined.
      if (offsetBytes < 8 && (delta >> (offsetBytes * 8 - 1)) & 1) delta |= ~uint64_t{0} << (offsetBytes * 8);
      lcn += static_cast<int64_t>(delta);
      // Compared by subtraction, so a huge length cannot wrap round and pass as inside the volume.
      if (lcn < 0 || static_cast<uint64_t>(lcn) >= clusters || length > clusters - static_cast<uint64_t>(lcn)) {
        why = u"its run list leads outside the volume";
        return false;
      }
      run.lcn = static_cast<uint64_t>(lcn);
    }
    i += offsetBytes;
    // Sparse runs skip the check above, so their length is bounded here. Refusing zero also keeps
    // each run's VCN above the one before it.
    if (length == 0 || length > clusters) {
      why = u"its run list holds an impossible length";
      return false;
    }
    runs.push_back(run);
    vcn += length;
  }
  return true;
}

// Clusters claimed twice by one attribute: a lie.
bool RunsOverlap(std::vector<Run> runs) {
  std::erase_if(runs, [](const Run& r) { return r.lcn == kNone; });
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.lcn < b.lcn; });
  for (size_t i = 1; i < runs.size(); ++i) {
    // After the sort a neighbour check is enough. Ends are exclusive: a run of 5 clusters at 10
    // ends at 15, and one starting at 15 does not overlap it.
    if (runs[i - 1].lcn + runs[i - 1].length > runs[i].lcn) return true;
  }
  return false;
}

// The caller must have checked that 2 * chars bytes lie at p. Units are read one by one as
// little-endian, so p needs no alignment.
std::u16string Utf16At(const uint8_t* p, size_t chars) {
  std::u16string s(chars, u'\0');
  for (size_t i = 0; i < chars; ++i) s[i] = static_cast<char16_t>(Le16(p + 2 * i));
  return s;
}

// One name of a file in one folder. A file has several when it has hard links or a short alias,
// and the sequence tells whether the parent record still means the same folder.
struct Name {
  uint64_t parent = 0;
  uint16_t parentSequence = 0;
  uint8_t nameSpace = 0;
  std::u16string text;
};

// A named data stream: a file of its own beside its file.
struct NamedStream {
  std::u16string name;
  uint16_t id = 0;
  uint64_t size = 0;
};

// What the walk needs of one record, from one pass over the MFT.
struct Node {
  // `valid` is set by a readable base record; extension records and unreadable ones leave it
  // false, so they are never listed.
  bool valid = false, inUse = false, folder = false;
  uint16_t sequence = 0;
  uint32_t fileFlags = 0;
  int64_t created = 0, modified = 0;
  uint64_t size = 0;
  std::vector<Name> names;
  std::vector<NamedStream> streams;
};

// Filled by ReadGeometry, whose checks the rest relies on: clusterBytes and recordBytes are
// divisors and buffer sizes, so neither may be zero.
struct Geometry {
  uint32_t sectorBytes = 0, clusterBytes = 0, recordBytes = 0;
  uint64_t clusters = 0, mftLcn = 0;
};

class NtfsFileSystem;

// A non-resident attribute's bytes: sparse runs and what lies past the initialized size
// read as zeros; compressed units decompressed.
class RunContent final : public FileContent {
 public:
  RunContent(ImageReader& volume, const Geometry& g, Attribute a) : volume_(volume), g_(g), a_(std::move(a)) {
    // Zero means the stream is read plainly. The shift is bounded to 8 so that a unit, held whole
    // in memory, has at most 256 clusters.
    unitClusters_ = a_.flags & kCompressed && a_.compressionUnit > 0 && a_.compressionUnit <= 8
                        ? uint64_t{1} << a_.compressionUnit
                        : 0;
  }

  // Loops because ReadPlain stops at each run's end and ReadCompressed at each unit's end. A short
  // count comes with the reason in `why`; the bytes before it are good to use.
  size_t Read(uint64_t offset, void* buffer, size_t length, std::u16string& why) override {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
      const uint64_t at = offset + done;
      if (at >= a_.dataSize) {
        why = u"its data ends before its size";
        break;
      }
      const size_t n = unitClusters_ != 0 ? ReadCompressed(at, out + done, length - done, why)
                                          : ReadPlain(at, out + done, length - done, why);
      if (n == 0) break;
      done += n;
    }
    return done;
  }

  // Gives byte ranges of the volume in whole clusters, so the last may reach past the data's size.
  // Sparse runs occupy nothing and are left out.
  void AddRanges(std::vector<carve::ByteRange>& out) const override {
    for (const Run& r : a_.runs) {
      if (r.lcn != kNone) out.push_back({r.lcn * g_.clusterBytes, (r.lcn + r.length) * g_.clusterBytes});
    }
  }

 private:
  const Run* RunAt(uint64_t vcn) const {
    // Finds the first run that starts after vcn; the one before it is the only one that can hold
    // it. With runs at VCN 0 and 8, cluster 5 finds the second and steps back to the first.
    auto it = std::upper_bound(a_.runs.begin(), a_.runs.end(), vcn, [](uint64_t v, const Run& r) { return v < r.vcn; });
    if (it == a_.runs.begin()) return nullptr;
    --it;
    return vcn < it->vcn + it->length ? &*it : nullptr;
  }

  size_t ReadPlain(uint64_t at, uint8_t* out, size_t length, std::u16string& why) {
    length = static_cast<size_t>(std::min<uint64_t>(length, a_.dataSize - at));
    if (at >= a_.initSize) {
      std::memset(out, 0, length);  // written by no one: zeros, as the system reads it
      return length;
    }
    // A read across initSize stops there, and Read's next round gets the zeros. With 6000 of 10000
    // bytes initialized, a read at 4096 first gives 1904 bytes, then 4000 zeros.
    length = static_cast<size_t>(std::min<uint64_t>(length, a_.initSize - at));
    const uint64_t vcn = at / g_.clusterBytes, within = at % g_.clusterBytes;
    const Run* run = RunAt(vcn);
    if (run == nullptr) {
      why = u"its run list ends at byte " + DecimalText(at);
      return 0;
    }
    // Stops at the run's end, since the next run may lie elsewhere. In a run of 3 clusters from
    // VCN 4, with 4096-byte clusters, offset 20580 is 100 bytes into VCN 5 and leaves 8092 bytes.
    const size_t n =
        static_cast<size_t>(std::min<uint64_t>(length, (run->vcn + run->length - vcn) * g_.clusterBytes - within));
    if (run->lcn == kNone) {
      std::memset(out, 0, n);
      return n;
    }
    const uint64_t from = (run->lcn + (vcn - run->vcn)) * g_.clusterBytes + within;
    // A short read is passed on with its count, so the caller keeps what came before the bad spot.
    const size_t got = volume_.Read(from, out, n);
    if (got < n) why = u"the volume cannot be read at byte " + DecimalText(from + got);
    return got;
  }

  size_t ReadCompressed(uint64_t at, uint8_t* out, size_t length, std::u16string& why) {
    const uint64_t unitBytes = unitClusters_ * g_.clusterBytes;
    const uint64_t unit = at / unitBytes;
    // Units can only be decoded whole, so the last one is kept and small reads in sequence do not
    // decode it again.
    if (unit != cachedUnit_ && !DecodeUnit(unit, unitBytes, why)) return 0;
    const uint64_t within = at - unit * unitBytes;
    const size_t n = static_cast<size_t>(std::min<uint64_t>({uint64_t{length}, unitBytes - within, a_.dataSize - at}));
    std::memcpy(out, unitData_.data() + within, n);
    if (at + n > a_.initSize) {
      // Measured from `at`: with initSize 6000, a read of 8192 bytes at 4096 is zeroed from its
      // byte 1904 on. When `at` lies past initSize the whole piece is zeroed.
      const uint64_t zeroFrom = std::max(at, a_.initSize) - at;
      std::memset(out + zeroFrom, 0, n - static_cast<size_t>(zeroFrom));
    }
    return n;
  }

  // A unit of all real clusters is stored as it is; one that ends in sparse clusters
  // holds its data compressed in the real ones; one of all sparse clusters is zeros.
  bool DecodeUnit(uint64_t unit, uint64_t unitBytes, std::u16string& why) {
    // Zeroed first, so a unit of sparse clusters needs no more work and data that unpacks to less
    // than a unit is padded with zeros.
    unitData_.assign(static_cast<size_t>(unitBytes), 0);
    std::vector<uint8_t> raw;
    uint64_t real = 0;
    for (uint64_t c = 0; c < unitClusters_; ++c) {
      const uint64_t vcn = unit * unitClusters_ + c;
      const Run* run = RunAt(vcn);
      if (run == nullptr) {
        if (c == 0 && vcn * g_.clusterBytes < a_.dataSize) {
          why = u"its run list ends at byte " + DecimalText(vcn * g_.clusterBytes);
          return false;
        }
        break;
      }
      // The first sparse cluster ends the stored data, and `real` then tells which of the three
      // forms the unit has. Of 16 clusters, 16 real means stored plainly, 5 means compressed into
      // 5, and 0 means zeros.
      if (run->lcn == kNone) break;
      // Grown cluster by cluster, so its size is exactly what was read and the decompressor gets
      // no bytes beyond the real clusters.
      raw.resize(static_cast<size_t>((real + 1) * g_.clusterBytes));
      const uint64_t from = (run->lcn + (vcn - run->vcn)) * g_.clusterBytes;
      if (volume_.Read(from, raw.data() + real * g_.clusterBytes, g_.clusterBytes) != g_.clusterBytes) {
        why = u"the volume cannot be read at byte " + DecimalText(from);
        return false;
      }
      ++real;
    }
    if (real == unitClusters_) {
      // All clusters were real, so raw is exactly one unit long and can take the buffer's place.
      unitData_ = std::move(raw);
    } else if (real > 0 && DecompressLznt1(raw.data(), raw.size(), unitData_.data(), unitData_.size()) < 0) {
      why = u"its compressed data at byte " + DecimalText(unit * unitBytes) + u" breaks its format";
      return false;
    }
    cachedUnit_ = unit;
    return true;
  }

  // The volume and the geometry are held by reference, and the geometry belongs to the file
  // system, so both must outlive this content. The attribute is a copy.
  ImageReader& volume_;
  const Geometry& g_;
  Attribute a_;
  uint64_t unitClusters_ = 0;
  uint64_t cachedUnit_ = kNone;
  std::vector<uint8_t> unitData_;
};

// Content small enough to have been stored in the MFT record itself; it owns its bytes and needs
// neither the volume nor the file system.
class ResidentContent final : public FileContent {
 public:
  explicit ResidentContent(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  size_t Read(uint64_t offset, void* buffer, size_t length, std::u16string& why) override {
    if (offset >= bytes_.size()) {
      why = u"its data ends before its size";
      return 0;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(length, bytes_.size() - offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    if (n < length) why = u"its data ends before its size";
    return n;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Start must succeed before any other call that reads. Open and Label go straight to the records
// they need, while List and ListOrphans set off the full scan.
class NtfsFileSystem final : public FileSystem {
 public:
  NtfsFileSystem(ImageReader& volume, const Geometry& g) : volume_(volume), g_(g) {}

  // The MFT's own runs, from its first record (and the records its attribute list names).
  bool Start(std::u16string& why) {
    std::vector<uint8_t> r(g_.recordBytes);
    const uint64_t at = g_.mftLcn * g_.clusterBytes;
    // Read by its place in the boot sector, not through ReadRecord, since that needs the MFT's
    // runs and these are what this record supplies.
    if (volume_.Read(at, r.data(), r.size()) != r.size() || std::memcmp(r.data(), "FILE", 4) != 0 ||
        !ApplyFixups(r.data(), r.size())) {
      why = u"the MFT's first record cannot be read";
      return false;
    }
    std::vector<Attribute> own;
    if (!ParseAttributes(r.data(), own, why)) return false;
    for (const Attribute& a : own) {
      if (a.type == kData && a.name.empty() && !a.resident && a.startVcn == 0) {
        mft_ = a;
        break;
      }
    }
    if (mft_.runs.empty()) {
      why = u"the MFT's first record holds no data runs";
      return false;
    }
    // Set before LoadAttributes, which refuses extension records numbered at or above it.
    records_ = std::min<uint64_t>(mft_.dataSize / g_.recordBytes, kMaxRecords);
    // A fragmented MFT continues in records its attribute list names: read through the
    // runs known so far.
    std::vector<Attribute> all;
    // Failure here is no failure of Start: the runs of the first record still serve for the part
    // of the MFT they cover.
    if (LoadAttributes(0, all, why)) {
      if (std::optional<Attribute> whole = Stream(all, kData, 0, true, why)) mft_ = *whole;
    }
    // What was read through the first record's runs alone is read again through all of them.
    mftReader_.reset();
    piece_.reset();
    if (RunsOverlap(mft_.runs)) {
      why = u"the MFT's runs overlap each other";
      return false;
    }
    // Counted again because mft_ may have been replaced. Scan sizes nodes_ by this, and the cap
    // keeps a false data size from going further.
    records_ = std::min<uint64_t>(mft_.dataSize / g_.recordBytes, kMaxRecords);
    return true;
  }

  FsKind kind() const override { return FsKind::Ntfs; }
  uint64_t bytes() const override { return g_.clusters * g_.clusterBytes; }
  FileRef Root() const override { return FileRef{kRootRecord, 0, FileRef::kFolder}; }

  // Empty when the volume record cannot be read or holds no name; a label is no reason to fail.
  std::u16string Label() override {
    std::vector<Attribute> attributes;
    std::u16string why;
    if (!LoadAttributes(kVolumeRecord, attributes, why)) return {};
    for (const Attribute& a : attributes) {
      if (a.type == kVolumeName && a.resident) return Utf16At(a.value.data(), std::min<size_t>(a.value.size() / 2, 256));
    }
    return {};
  }

  bool List(const FileRef& folder, std::vector<FsEntry>& entries, std::u16string& why) override {
    Scan();
    if (folder.meta >= nodes_.size() || !nodes_[folder.meta].valid || !nodes_[folder.meta].folder) {
      why = u"its record " + DecimalText(folder.meta) + u" is no folder";
      return false;
    }
    const bool folderDeleted = (folder.flags & FileRef::kDeleted) != 0;
    auto it = children_.find(folder.meta);
    // A folder without children has no entry in the map, which is an empty listing and not an
    // error.
    if (it == children_.end()) return true;
    std::vector<FsEntry> found;
    for (const auto& [child, nameIndex] : it->second) found.push_back(EntryOf(child, nameIndex, folderDeleted));
    // Sorted by name first, then deleted entries moved behind the live ones with both groups still
    // in order: a, b (deleted), c becomes a, c, b. Streams are added last, so they stay right
    // behind their file.
    std::sort(found.begin(), found.end(), [](const FsEntry& a, const FsEntry& b) { return a.name < b.name; });
    std::stable_partition(found.begin(), found.end(), [](const FsEntry& e) { return !e.facts.deleted; });
    for (FsEntry& e : found) WithStreams(std::move(e), entries);
    return true;
  }

  void ListOrphans(std::vector<FsEntry>& entries) override {
    Scan();
    // No name of an orphan leads to a folder, so no index is chosen here. Attach skips records
    // without names, so name 0 exists.
    for (const uint64_t n : orphans_) WithStreams(EntryOf(n, 0, false), entries);
  }

  std::unique_ptr<FileContent> Open(const FileRef& file, uint64_t size, std::u16string& why) override {
    std::vector<Attribute> attributes;
    if (!LoadAttributes(file.meta, attributes, why)) return nullptr;
    // Undoes the packing of WithStreams: type above bit 16, attribute id below. 0x800005 is the
    // data attribute with id 5, and zero means the file's default data.
    const auto type = static_cast<uint32_t>(file.extra >> 16);
    const auto id = static_cast<uint16_t>(file.extra & 0xFFFF);
    std::optional<Attribute> data = Stream(attributes, type == 0 ? kData : type, id, type == 0, why);
    if (!data) return nullptr;
    if (data->flags & kEncrypted) {
      why = u"its content is encrypted";
      return nullptr;
    }
    if (data->resident) return std::make_unique<ResidentContent>(std::move(data->value));
    if (RunsOverlap(data->runs)) {
      why = u"its runs overlap each other";
      return nullptr;
    }
    // The caller's size can only shorten the stream. initSize follows it down, so it stays within
    // dataSize as ReadPlain expects.
    data->dataSize = std::min(data->dataSize, size);
    data->initSize = std::min(data->initSize, data->dataSize);
    return std::make_unique<RunContent>(volume_, g_, std::move(*data));
  }


  // $Bitmap: a bit per cluster, set for one in use.
  bool ForEachFreeRun(const std::function<bool(uint64_t begin, uint64_t end)>& each) override {
    std::u16string why;
    // Rounded up, so the last clusters have their byte too: 17 clusters need 3 bytes.
    const uint64_t bitmapBytes = (g_.clusters + 7) / 8;
    std::unique_ptr<FileContent> bitmap = Open(FileRef{kBitmapRecord, 0, 0}, bitmapBytes, why);
    // Without the bitmap free clusters cannot be told from used ones, so none are handed out, and
    // the problem is reported in place of a failure.
    if (!bitmap) {
      engine::ReportProblem(u"NTFS", u"$Bitmap not read, its free space is not carved: " + why);
      return true;
    }
    constexpr uint64_t kPiece = 64 * 1024;
    std::vector<uint8_t> piece;
    // No multiple of kPiece, so the first cluster asked for loads its piece.
    uint64_t pieceAt = ~uint64_t{0};
    const auto isFree = [&](uint64_t cluster) {
      const uint64_t byte = cluster / 8;
      // One piece is kept, which suits clusters asked for in order. Cluster 600000 is bit 0 of
      // byte 75000, found at index 9464 of the piece that starts at 65536.
      if (byte / kPiece * kPiece != pieceAt) {
        pieceAt = byte / kPiece * kPiece;
        piece.assign(static_cast<size_t>(std::min(kPiece, bitmapBytes - pieceAt)), 0xFF);
        std::u16string ignored;
        piece.resize(bitmap->Read(pieceAt, piece.data(), piece.size(), ignored));
      }
      // A part of the bitmap that cannot be read counts as in use: nothing is carved there.
      return byte - pieceAt < piece.size() && !(piece[static_cast<size_t>(byte - pieceAt)] & (1u << (cluster % 8)));
    };
    return ForEachClusterRun(0, g_.clusters, isFree, [&](uint64_t first, uint64_t end) {
      return each(first * g_.clusterBytes, end * g_.clusterBytes);
    });
  }
 private:
  // Records are read 64 at a time and the last piece kept: saves go through the MFT
  // mostly in its order, so most of them find their record already read.
  bool ReadRecord(uint64_t n, std::vector<uint8_t>& r, std::u16string& why) {
    constexpr uint64_t kPieceRecords = 64;
    // Rounds down to a multiple of 64: record 130 lies in the piece that starts at 128, as its
    // third record.
    const uint64_t first = n - n % kPieceRecords;
    if (!piece_ || first != pieceFirst_) {
      if (!mftReader_) mftReader_ = std::make_unique<RunContent>(volume_, g_, mft_);
      piece_ = std::make_unique<std::vector<uint8_t>>(static_cast<size_t>(kPieceRecords * g_.recordBytes));
      pieceFirst_ = first;
      // Kept with the piece, so each later request for a record past a short read's end gives the
      // same reason without reading again.
      pieceWhy_.clear();
      piece_->resize(mftReader_->Read(first * g_.recordBytes, piece_->data(), piece_->size(), pieceWhy_));
    }
    const uint64_t at = (n - first) * g_.recordBytes;
    if (at + g_.recordBytes > piece_->size()) {
      why = pieceWhy_;
      return false;
    }
    // A copy, because ApplyFixups changes the bytes and the kept piece must stay as read; a second
    // fixup of the same bytes would fail its check.
    r.assign(piece_->begin() + static_cast<std::ptrdiff_t>(at), piece_->begin() + static_cast<std::ptrdiff_t>(at + g_.recordBytes));
    if (std::memcmp(r.data(), "FILE", 4) != 0) {
      why = u"its MFT record " + DecimalText(n) + u" holds no record";
      return false;
    }
    if (!ApplyFixups(r.data(), r.size())) {
      why = u"its MFT record " + DecimalText(n) + u" is torn (its update sequence does not match)";
      return false;
    }
    return true;
  }

  // Expects a record with its fixups already applied. On failure `out` keeps the attributes parsed
  // before the bad one, so callers that go on must use a list they can drop.
  bool ParseAttributes(const uint8_t* r, std::vector<Attribute>& out, std::u16string& why) const {
    const size_t size = g_.recordBytes;
    size_t at = Le16(r + 20);
    // The used size comes from the record itself, so it is held to the real one.
    const size_t used = std::min<size_t>(Le32(r + 24), size);
    while (at + 16 <= used) {
      const uint8_t* p = r + at;
      const uint32_t type = Le32(p), length = Le32(p + 4);
      if (type == kEnd) break;
      // The lower bound also makes the loop advance: a length of zero would parse the same
      // attribute for ever.
      if (length < 16 || length > used - at) {
        why = u"an attribute's length leaves its record";
        return false;
      }
      Attribute a;
      a.type = type;
      a.resident = p[8] == 0;
      a.flags = Le16(p + 12);
      a.id = Le16(p + 14);
      const size_t nameChars = p[9], nameAt = Le16(p + 10);
      if (nameChars > 0) {
        if (nameAt + nameChars * 2 > length) {
          why = u"an attribute's name leaves it";
          return false;
        }
        a.name = Utf16At(p + nameAt, nameChars);
      }
      if (a.resident) {
        const uint32_t valueLength = Le32(p + 16);
        const uint16_t valueAt = Le16(p + 20);
        // The offset is tested first, so the subtraction after it cannot wrap below zero.
        if (length < 24 || valueAt > length || valueLength > length - valueAt) {
          why = u"a resident value leaves its attribute";
          return false;
        }
        a.value.assign(p + valueAt, p + valueAt + valueLength);
        a.dataSize = a.initSize = valueLength;
      } else {
        // The fields read below end at byte 64.
        if (length < 64) {
          why = u"a non-resident attribute is too short";
          return false;
        }
        a.startVcn = Le64(p + 16);
        a.lastVcn = Le64(p + 24);
        const uint16_t runsAt = Le16(p + 32);
        a.compressionUnit = Le16(p + 34);
        a.dataSize = Le64(p + 48);
        a.initSize = std::min(Le64(p + 56), a.dataSize);
        // Starts at startVcn and not 0, so a piece from an extension record already has its place
        // in the whole stream.
        if (runsAt > length || !DecodeRuns(p + runsAt, length - runsAt, a.startVcn, g_.clusters, a.runs, why)) {
          if (why.empty()) why = u"a run list leaves its attribute";
          return false;
        }
      }
      out.push_back(std::move(a));
      at += length;
    }
    return true;
  }

  // Every attribute of a file: its base record's, and those of the records its
  // attribute list names (each checked to belong to it).
  bool LoadAttributes(uint64_t n, std::vector<Attribute>& out, std::u16string& why) {
    std::vector<uint8_t> r;
    // Record 0 is let through whatever the count, since Start loads it while still finding the
    // MFT's extent.
    if (n >= std::max<uint64_t>(records_, 1) && n != 0) {
      why = u"its record " + DecimalText(n) + u" lies past the MFT's end";
      return false;
    }
    if (!ReadRecord(n, r, why) || !ParseAttributes(r.data(), out, why)) return false;
    const auto list = std::find_if(out.begin(), out.end(), [](const Attribute& a) { return a.type == kAttributeList; });
    if (list == out.end()) return true;
    // Copied because `list` points into `out`, which grows below and may move.
    std::vector<uint8_t> bytes = list->value;
    if (!list->resident) {
      bytes.resize(static_cast<size_t>(std::min<uint64_t>(list->dataSize, kMaxAttributeListBytes)));
      RunContent content(volume_, g_, *list);
      // A list read short is used as far as it goes.
      bytes.resize(content.Read(0, bytes.data(), bytes.size(), why));
    }
    // A list has an entry for each attribute, so it can name one record many times. Each is loaded
    // once, and the base record, loaded already, not at all.
    std::unordered_set<uint64_t> loaded{n};
    for (size_t at = 0; at + 26 <= bytes.size();) {
      const uint8_t* e = bytes.data() + at;
      const uint16_t length = Le16(e + 4);
      if (length < 26 || at + length > bytes.size()) break;
      at += length;
      const uint64_t other = RecordOf(Le64(e + 16));
      if (!loaded.insert(other).second) continue;
      std::vector<uint8_t> extension;
      std::vector<Attribute> theirs;
      std::u16string ignored;
      // The order matters: ReadRecord must fill the buffer before the base reference at byte 32 is
      // compared, and attributes are taken only from a record that points back to n.
      if (other >= records_ || !ReadRecord(other, extension, ignored) || RecordOf(Le64(extension.data() + 32)) != n ||
          !ParseAttributes(extension.data(), theirs, ignored)) {
        continue;  // a record that is not this file's extension lends it nothing
      }
      for (Attribute& a : theirs) out.push_back(std::move(a));
    }
    return true;
  }

  // One stream whole: its pieces (one per record) joined in VCN order. `unnamed`: the
  // file's default data, else the attribute of that type and id.
  static std::optional<Attribute> Stream(const std::vector<Attribute>& all, uint32_t type, uint16_t id, bool unnamed,
                                         std::u16string& why) {
    const Attribute* first = nullptr;
    for (const Attribute& a : all) {
      // The piece that starts at VCN 0 is the one that carries the stream's sizes and flags, so
      // the search wants it and not a later one.
      if (a.type == type && (unnamed ? a.name.empty() : a.id == id) && a.startVcn == 0) {
        first = &a;
        break;
      }
    }
    if (first == nullptr) {
      why = u"its data attribute is missing";
      return std::nullopt;
    }
    Attribute whole = *first;
    if (whole.resident) return whole;
    std::vector<const Attribute*> pieces;
    for (const Attribute& a : all) {
      // Later pieces are matched by type and name rather than id, as they come from other records.
      if (&a != first && a.type == type && !a.resident && a.name == first->name && a.startVcn > 0) pieces.push_back(&a);
    }
    // Pieces arrive in the order their records were loaded, which need not be the order of the
    // stream.
    std::sort(pieces.begin(), pieces.end(), [](const Attribute* a, const Attribute* b) { return a->startVcn < b->startVcn; });
    // The VCN the next piece must start at. If the runs so far end at 40, a piece from 40 is
    // joined and one from 48 ends the stream at 40.
    uint64_t next = whole.runs.empty() ? 0 : whole.runs.back().vcn + whole.runs.back().length;
    for (const Attribute* p : pieces) {
      if (p->startVcn != next) break;  // a gap or an overlap: the stream stops there
      whole.runs.insert(whole.runs.end(), p->runs.begin(), p->runs.end());
      if (!p->runs.empty()) next = p->runs.back().vcn + p->runs.back().length;
    }
    return whole;
  }

  // One pass over every record: names, parents, sizes, dates; then each folder's children.
  void Scan() {
    if (scanned_) return;
    scanned_ = true;
    nodes_.assign(static_cast<size_t>(records_), Node{});
    // Read in large pieces through the MFT's runs: one read per megabyte, not per record.
    const uint64_t perPiece = std::max<uint64_t>(1, (1u << 20) / g_.recordBytes);
    std::vector<uint8_t> piece;
    RunContent mft(volume_, g_, mft_);
    for (uint64_t first = 0; first < records_; first += perPiece) {
      const uint64_t count = std::min(perPiece, records_ - first);
      piece.assign(static_cast<size_t>(count * g_.recordBytes), 0);
      std::u16string ignored;
      const size_t got = mft.Read(first * g_.recordBytes, piece.data(), piece.size(), ignored);
      // After a short read only records that arrived whole are looked at. The others keep their
      // empty nodes, and the loop goes on with the next piece.
      for (uint64_t k = 0; k < count && (k + 1) * g_.recordBytes <= got; ++k) {
        ScanRecord(first + k, piece.data() + k * g_.recordBytes);
      }
    }
    // The system's own records are listed nowhere.
    for (uint64_t n = kFirstUserRecord; n < nodes_.size(); ++n) Attach(n);
  }

  void ScanRecord(uint64_t n, uint8_t* r) {
    if (std::memcmp(r, "FILE", 4) != 0 || !ApplyFixups(r, g_.recordBytes)) return;
    std::vector<Attribute> attributes;
    std::u16string ignored;
    if (!ParseAttributes(r, attributes, ignored)) return;
    const uint64_t base = RecordOf(Le64(r + 32));
    const uint16_t flags = Le16(r + 22);
    if (base != 0) {
      // An extension record: it may hold its file's default data.
      if (base < nodes_.size() && (flags & 1)) {
        for (const Attribute& a : attributes) {
          if (a.type == kData && a.name.empty() && a.startVcn == 0) nodes_[base].size = a.dataSize;
        }
        NoteStreams(nodes_[base], attributes);
      }
      return;
    }
    Node& node = nodes_[n];
    node.valid = true;
    node.inUse = (flags & 0x1) != 0;
    node.folder = (flags & 0x2) != 0;
    node.sequence = Le16(r + 16);
    NoteStreams(node, attributes);
    for (const Attribute& a : attributes) {
      // The last field read, the file flags, ends at byte 36.
      if (a.type == kStandardInformation && a.resident && a.value.size() >= 36) {
        node.created = UnixSecondsOfFileTime(Le64(a.value.data()));
        node.modified = UnixSecondsOfFileTime(Le64(a.value.data() + 8));
        node.fileFlags = Le32(a.value.data() + 32);
      } else if (a.type == kFileName && a.resident && a.value.size() >= 66) {
        const size_t chars = a.value[64];
        // The name follows 66 fixed bytes, so 5 characters need a value of 76. A name that does
        // not fit is skipped, and the file's other names still count.
        if (66 + chars * 2 > a.value.size()) continue;
        Name name;
        name.parent = RecordOf(Le64(a.value.data()));
        name.parentSequence = SequenceOf(Le64(a.value.data()));
        name.nameSpace = a.value[65];
        name.text = Utf16At(a.value.data() + 66, chars);
        if (!name.text.empty()) node.names.push_back(std::move(name));
      } else if (a.type == kData && a.name.empty() && a.startVcn == 0) {
        node.size = a.dataSize;
      }
    }
  }

  // Whether the record is still the folder a name's parent reference means: the same
  // sequence number, or one step on for a folder that was deleted with it.
  bool IsParent(const Name& name) const {
    if (name.parent >= nodes_.size()) return false;
    const Node& p = nodes_[name.parent];
    // A live folder at sequence 7 matches names that say 7, and so does the same record once
    // deleted, then at 8. When it is in use again at 8 it is another folder, and the old names no
    // longer match.
    return p.valid && p.folder && (p.sequence == name.parentSequence || (!p.inUse && p.sequence == name.parentSequence + 1));
  }

  void Attach(uint64_t n) {
    Node& node = nodes_[n];
    if (!node.valid || node.names.empty()) return;
    bool placed = false;
    std::set<std::pair<uint64_t, std::u16string>> seen;
    for (size_t i = 0; i < node.names.size(); ++i) {
      const Name& name = node.names[i];
      // A folder that names itself as its parent would be listed inside itself.
      if (!IsParent(name) || name.parent == n) continue;
      placed = true;
      // The short alias of a long name is no name of its own.
      if (name.nameSpace == kDosNamespace && HasLongName(node, name.parent)) continue;
      if (!seen.insert({name.parent, name.text}).second) continue;
      // Stores the name's index, so a file with hard links gets an entry in each folder under the
      // name it has there.
      children_[name.parent].push_back({n, static_cast<uint32_t>(i)});
    }
    if (!placed) orphans_.push_back(n);
  }

  // The entry, then its named streams as files beside it ("name:stream", the colon
  // escaped as a Windows name cannot hold it): its dates and marks, each stream's size,
  // and the stream's attribute to read in the save.
  void WithStreams(FsEntry entry, std::vector<FsEntry>& out) const {
    const Node& node = nodes_[entry.ref.meta];
    // Taken back to plain text because the joined name is escaped again as a whole; escaping the
    // owner's part twice would change it.
    const std::u16string owner = os::UnescapeText(entry.name);
    out.push_back(std::move(entry));
    const FsEntry& base = out.back();
    for (const NamedStream& stream : node.streams) {
      FsEntry e = base;
      e.name = os::EscapeForWindowsName(owner + u':' + stream.name);
      e.folder = false;
      e.size = std::min(stream.size, bytes());
      // Packed as Open unpacks it: the type above, the stream's attribute id in the low 16 bits.
      e.ref.extra = uint64_t{kData} << 16 | stream.id;
      e.ref.flags &= ~FileRef::kFolder;
      out.push_back(std::move(e));
    }
  }

  static void NoteStreams(Node& node, const std::vector<Attribute>& attributes) {
    for (const Attribute& a : attributes) {
      if (a.type == kData && !a.name.empty() && a.startVcn == 0) node.streams.push_back({a.name, a.id, a.dataSize});
    }
  }

  // Asks for a name in the same folder, since a long name elsewhere would not make up for dropping
  // the alias here.
  static bool HasLongName(const Node& node, uint64_t parent) {
    return std::any_of(node.names.begin(), node.names.end(),
                       [parent](const Name& m) { return m.parent == parent && m.nameSpace != kDosNamespace; });
  }

  FsEntry EntryOf(uint64_t n, uint32_t nameIndex, bool folderDeleted) const {
    const Node& node = nodes_[n];
    FsEntry e;
    // An orphan shows its long name when it has one.
    uint32_t index = nameIndex;
    // Looks further only for index 0, which ListOrphans passes for want of a choice. With a short
    // alias first and a long name second it picks index 1; with aliases alone it stays at 0.
    for (uint32_t i = 0; nameIndex == 0 && i < node.names.size(); ++i) {
      if (node.names[i].nameSpace != kDosNamespace) {
        index = i;
        break;
      }
    }
    e.name = os::EscapeForWindowsName(node.names[index].text);
    e.folder = node.folder;
    // No file can be larger than its volume as far as listing goes, so a false size is cut to
    // that.
    e.size = node.folder ? 0 : std::min(node.size, bytes());
    e.created = node.created;
    e.modified = node.modified;
    e.facts.deleted = !node.inUse || folderDeleted;
    e.facts.readOnly = node.fileFlags & 0x1;
    e.facts.hidden = node.fileFlags & 0x2;
    e.facts.system = node.fileFlags & 0x4;
    e.ref.meta = n;
    // The deleted mark travels in the reference, so listing this folder later marks its children
    // deleted as well.
    e.ref.flags = (node.folder ? FileRef::kFolder : 0) | (e.facts.deleted ? FileRef::kDeleted : 0);
    return e;
  }

  ImageReader& volume_;
  Geometry g_;
  Attribute mft_;
  uint64_t records_ = 0;
  bool scanned_ = false;
  std::vector<Node> nodes_;
  std::unordered_map<uint64_t, std::vector<std::pair<uint64_t, uint32_t>>> children_;
  std::vector<uint64_t> orphans_;
  // The piece of the MFT last read by ReadRecord, and the reader it came through.
  std::unique_ptr<RunContent> mftReader_;
  std::unique_ptr<std::vector<uint8_t>> piece_;
  uint64_t pieceFirst_ = 0;
  std::u16string pieceWhy_;
};

std::optional<Geometry> ReadGeometry(const uint8_t* b) {
  if (std::memcmp(b + 3, "NTFS    ", 8) != 0) return std::nullopt;
  Geometry g;
  g.sectorBytes = Le16(b + 11);
  // A power of two has a single bit set, so it shares none with the number below it: 512 & 511 is
  // 0.
  if (g.sectorBytes < 256 || g.sectorBytes > 4096 || (g.sectorBytes & (g.sectorBytes - 1)) != 0) return std::nullopt;
  const uint8_t perCluster = b[13];
  // Above 128 the byte is a negative power of two.
  const uint64_t sectors = perCluster <= 128 ? perCluster : uint64_t{1} << (256 - perCluster);
  if (sectors == 0 || sectors > 4096 || (sectors & (sectors - 1)) != 0) return std::nullopt;
  const uint64_t clusterBytes = sectors * g.sectorBytes;
  if (clusterBytes > (2u << 20)) return std::nullopt;
  g.clusterBytes = static_cast<uint32_t>(clusterBytes);
  const auto perRecord = static_cast<int8_t>(b[64]);
  // A positive value counts clusters, a negative one is a power of two in bytes: -10 gives 1024.
  // Anything else becomes 0, which the next check refuses.
  const uint64_t recordBytes = perRecord > 0 ? uint64_t(perRecord) * g.clusterBytes
                               : perRecord < 0 && perRecord >= -20 ? uint64_t{1} << -perRecord
                                                                   : 0;
  // The lower bound keeps the record header's fixed fields inside the buffer; the upper one limits
  // what each record read takes.
  if (recordBytes < 512 || recordBytes > 65536) return std::nullopt;
  g.recordBytes = static_cast<uint32_t>(recordBytes);
  const uint64_t total = Le64(b + 40);
  // Rounds down, so sectors at the end that do not fill a cluster are not counted.
  g.clusters = total / sectors;
  g.mftLcn = Le64(b + 48);
  if (g.clusters == 0 || g.mftLcn >= g.clusters) return std::nullopt;
  return g;
}

}  // namespace

// Reads up to byte 64, so the caller must pass at least 65 bytes.
bool IsNtfsBootSector(const uint8_t* sector) { return ReadGeometry(sector).has_value(); }

// The result keeps a reference to `volume`, which must outlive it, and its own copy of the
// geometry. Null comes with the reason in `why`.
std::unique_ptr<FileSystem> OpenNtfs(ImageReader& volume, std::u16string& why) {
  uint8_t boot[512];
  std::optional<Geometry> g;
  // A short read leaves g empty, so it is answered in the same way as a sector with bad sizes.
  if (volume.Read(0, boot, sizeof boot) == sizeof boot) g = ReadGeometry(boot);
  if (!g) {
    why = u"the NTFS boot sector holds impossible sizes";
    return nullptr;
  }
  auto fs = std::make_unique<NtfsFileSystem>(volume, *g);
  if (!fs->Start(why)) return nullptr;
  return fs;
}

}  // namespace salvor::portable
