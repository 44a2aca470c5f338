/*
 * Repairs the start of an NTFS file table from its mirror. ReadMirrored takes the geometry from
 * the boot sector, works out how many records the mirror holds and reads both sets;
 * MftMirrorRepair then swaps in the mirror's copy where only that one passes RecordHolds and
 * returns the whole run to lay over the table. Records are judged as they lie on disk, with the
 * sequence numbers still at their sector ends. MirroredRecords gives the count alone.
 */
#include "shared/mft_mirror.h"

#include <algorithm>

#include "shared/image_bytes.h"
#include "platform/utf8.h"

namespace salvor::engine {
namespace {

constexpr uint32_t kDataAttribute = 0x80, kEndOfAttributes = 0xFFFFFFFF;
// More than any mirror a formatter makes (a 64 KiB cluster of 1 KiB records).
constexpr uint64_t kMostMirrored = 256;

std::u16string Num(uint64_t n) { return Utf8ToUtf16(std::to_string(n)); }

bool IsPowerOfTwo(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

struct Geometry {
  uint64_t sectorBytes = 0, clusterBytes = 0, recordBytes = 0, mft = 0, mirror = 0;
};

std::optional<Geometry> ReadGeometry(const ImageBytes& image, uint64_t offset, uint64_t length) {
  const std::optional<std::string> bs = ReadBytes(image, offset, 512);
  if (!bs || Le16(*bs, 510) != 0xAA55 || bs->compare(3, 8, "NTFS    ") != 0) return std::nullopt;
  Geometry g;
  g.sectorBytes = Le16(*bs, 0x0B);
  const uint64_t clusterSectors = static_cast<uint8_t>((*bs)[0x0D]);
  if (g.sectorBytes < 512 || g.sectorBytes > 4096 || !IsPowerOfTwo(clusterSectors)) return std::nullopt;
  g.clusterBytes = g.sectorBytes * clusterSectors;
  const int8_t sizeCode = static_cast<int8_t>((*bs)[0x40]);
  // A positive code counts clusters, a negative one is a power of two: -10 gives 1024 bytes. Codes
  // of 0, or of -31 and below, fail the size test below.
  g.recordBytes = sizeCode > 0 ? sizeCode * g.clusterBytes : sizeCode > -31 ? 1ull << -sizeCode : 0;
  const uint64_t mftCluster = Le64(*bs, 0x30), mirrorCluster = Le64(*bs, 0x38);
  if (g.recordBytes < g.sectorBytes || g.recordBytes > 65536 || mftCluster == mirrorCluster) return std::nullopt;
  // Compared in clusters, so that a huge cluster number cannot overflow the product formed next.
  if (mftCluster >= length / g.clusterBytes || mirrorCluster >= length / g.clusterBytes) return std::nullopt;
  g.mft = mftCluster * g.clusterBytes;
  g.mirror = mirrorCluster * g.clusterBytes;
  // Four records is the least a mirror is taken to hold, and later fallbacks to 4 rely on this
  // test.
  if (g.mft + 4 * g.recordBytes > length || g.mirror + 4 * g.recordBytes > length) return std::nullopt;
  return g;
}

// Whether an MFT record holds together: its magic, and every sector's end carrying the
// update sequence number.
bool RecordHolds(const std::string& r, uint64_t sectorBytes) {
  if (r.compare(0, 4, "FILE") != 0) return false;
  const uint64_t usaAt = Le16(r, 4), usaCount = Le16(r, 6);
  // One number is for the sequence value and one for each sector: 1024 bytes in 512-byte sectors
  // need 3. The array must end inside the first sector, which keeps the reads below in bounds.
  if (usaCount < 2 || (usaCount - 1) * sectorBytes != r.size() || usaAt + 2 * usaCount > sectorBytes) return false;
  const uint16_t usn = Le16(r, usaAt);
  for (uint64_t i = 1; i < usaCount; ++i) {
    if (Le16(r, i * sectorBytes - 2) != usn) return false;
  }
  return true;
}

// The unnamed $DATA attribute's header in a record that holds: its offset, or nothing.
std::optional<size_t> DataAttribute(const std::string& r) {
  size_t at = Le16(r, 0x14);
  // The 0x40 bytes asked for cover the non-resident header fields that MirrorCount reads without a
  // test of its own.
  while (at + 0x40 <= r.size()) {
    const uint32_t type = Le32(r, at), bytes = Le32(r, at + 4);
    // A length of 0 would stall the walk, and one past the record's end would carry it outside.
    if (type == kEndOfAttributes || bytes < 0x18 || bytes > r.size() - at) return std::nullopt;
    if (type == kDataAttribute && static_cast<uint8_t>(r[at + 9]) == 0) return at;
    at += bytes;
  }
  return std::nullopt;
}

// The records the mirror holds, from the size its own record's non-resident $DATA gives,
// and no more than the first run of $MFT's data keeps in one piece.
uint64_t MirrorCount(const Geometry& g, const std::string& mirrorRecord, const std::string& mftRecord) {
  const std::optional<size_t> mirrorData = DataAttribute(mirrorRecord);
  if (!mirrorData || mirrorRecord[*mirrorData + 8] == 0) return 4;
  uint64_t count = std::clamp<uint64_t>(Le64(mirrorRecord, *mirrorData + 0x30) / g.recordBytes, 4, kMostMirrored);
  const std::optional<size_t> mftData = DataAttribute(mftRecord);
  if (!mftData || mftRecord[*mftData + 8] == 0) return 4;
  const size_t run = *mftData + Le16(mftRecord, *mftData + 0x20);
  if (run >= mftRecord.size()) return 4;
  const uint8_t header = static_cast<uint8_t>(mftRecord[run]);
  // The low half of a run's first byte tells how many little-endian length bytes follow: 21 40 in
  // hex means a length of 0x40, or 64 clusters.
  const size_t lengthBytes = header & 0x0F;
  if (lengthBytes == 0 || lengthBytes > 8 || run + 1 + lengthBytes > mftRecord.size()) return 4;
  uint64_t clusters = 0;
  for (size_t i = lengthBytes; i-- > 0;) clusters = clusters << 8 | static_cast<uint8_t>(mftRecord[run + 1 + i]);
  if (clusters < kMostMirrored) count = std::min(count, clusters * g.clusterBytes / g.recordBytes);
  return std::max<uint64_t>(count, 4);
}

// "MFT records 0-3, 5"
std::u16string RecordList(const std::vector<uint64_t>& records) {
  std::u16string text = records.size() == 1 ? u"MFT record " : u"MFT records ";
  for (size_t i = 0; i < records.size();) {
    size_t j = i;
    while (j + 1 < records.size() && records[j + 1] == records[j] + 1) ++j;
    text += (i == 0 ? u"" : u", ") + Num(records[i]) + (j > i ? u"-" + Num(records[j]) : u"");
    i = j + 1;
  }
  return text;
}

struct Mirrored {
  Geometry g;
  uint64_t count = 0;
  std::string records, copies;
};

std::optional<Mirrored> ReadMirrored(const ImageBytes& image, uint64_t offset, uint64_t length) {
  const std::optional<Geometry> g = ReadGeometry(image, offset, length);
  if (!g) return std::nullopt;
  // The first four records of both are read before the count is known, since the count comes from
  // records 0 and 1.
  std::optional<std::string> head = ReadBytes(image, offset + g->mft, 4 * g->recordBytes);
  std::optional<std::string> mirrorHead = ReadBytes(image, offset + g->mirror, 4 * g->recordBytes);
  if (!head || !mirrorHead) return std::nullopt;
  // $MFTMirr's own record (1) and $MFT's (0), from whichever copy holds.
  auto pick = [&](uint64_t i) {
    const std::string own = head->substr(i * g->recordBytes, g->recordBytes);
    return RecordHolds(own, g->sectorBytes) ? own : mirrorHead->substr(i * g->recordBytes, g->recordBytes);
  };
  Mirrored m;
  m.g = *g;
  m.count = MirrorCount(*g, pick(1), pick(0));
  // A count that would run past the place falls back to the four records ReadGeometry has already
  // found room for.
  if (g->mft + m.count * g->recordBytes > length || g->mirror + m.count * g->recordBytes > length) m.count = 4;
  std::optional<std::string> records = ReadBytes(image, offset + g->mft, m.count * g->recordBytes);
  std::optional<std::string> copies = ReadBytes(image, offset + g->mirror, m.count * g->recordBytes);
  if (!records || !copies) return std::nullopt;
  m.records = std::move(*records);
  m.copies = std::move(*copies);
  return m;
}

}  // namespace

// `refused` must not be null: it is written without a test, even when nothing is repaired in the
// end.
std::optional<BootCopy> MftMirrorRepair(const ImageBytes& image, uint64_t offset, uint64_t length,
                                        std::vector<std::u16string>* refused) {
  std::optional<Mirrored> m = ReadMirrored(image, offset, length);
  if (!m) return std::nullopt;
  const uint64_t recordBytes = m->g.recordBytes;
  std::vector<uint64_t> repaired;
  for (uint64_t i = 0; i < m->count; ++i) {
    if (RecordHolds(m->records.substr(i * recordBytes, recordBytes), m->g.sectorBytes)) continue;
    const std::string copy = m->copies.substr(i * recordBytes, recordBytes);
    // Records whose sequence array starts at 0x30 or later carry their own number at 0x2C, so a
    // sound copy of another record is refused; older ones have no such field to test.
    if (!RecordHolds(copy, m->g.sectorBytes) || (Le16(copy, 4) >= 0x30 && Le32(copy, 0x2C) != i)) {
      refused->push_back(u"the copy of MFT record " + Num(i) + u" in $MFTMirr is refused: it does not hold together");
      continue;
    }
    m->records.replace(i * recordBytes, recordBytes, copy);
    repaired.push_back(i);
  }
  if (repaired.empty()) return std::nullopt;
  BootCopy copy;
  copy.at = offset + m->g.mft;
  // The mirrored records go back as one piece, the untouched ones with the bytes they had.
  copy.bytes = std::move(m->records);
  copy.told = RecordList(repaired) + u" fail their fixups; read through $MFTMirr";
  for (uint64_t i : repaired) copy.uncheckedMeta.emplace_back(i, i);
  copy.uncheckedTold = u"its MFT record was read through $MFTMirr, which no checksum confirms";
  return copy;
}

uint64_t MirroredRecords(const ImageBytes& image, uint64_t offset, uint64_t length) {
  const std::optional<Mirrored> m = ReadMirrored(image, offset, length);
  // 0 stands for no readable NTFS geometry or records; otherwise the count is at least 4.
  return m ? m->count : 0;
}

}  // namespace salvor::engine
