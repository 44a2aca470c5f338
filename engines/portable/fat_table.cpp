/*
 * Looks up allocation table entries through a cache of 64 KiB chunks and follows the links from a
 * first cluster into a list. Chain checks that a cluster is in range and not yet seen before it
 * asks Entry for the next link; IsFree uses the same lookup for a single cluster. The cache
 * belongs to the object, so even a lookup changes it.
 */
#include "fat_table.h"

#include <unordered_set>

#include "byte_order.h"
#include "file_system.h"

namespace salvor::portable {

FatTable::FatTable(ImageReader& volume, uint64_t offset, uint32_t bits, uint32_t clusterCount)
    : volume_(volume), offset_(offset), bits_(bits), clusterCount_(clusterCount) {}

bool FatTable::Entry(uint32_t cluster, uint32_t* value) {
  // A FAT12 entry takes a byte and a half: cluster 5 starts at byte 7 and, being odd, is the upper
  // 12 bits of the two bytes there.
  const uint64_t at = bits_ == 12 ? uint64_t{cluster} * 3 / 2 : uint64_t{cluster} * (bits_ / 8);
  uint8_t bytes[4] = {};
  const uint32_t need = bits_ == 12 ? 2 : bits_ / 8;
  for (uint32_t i = 0; i < need; ++i) {
    const uint64_t chunk = (at + i) / kChunk;
    auto it = chunks_.find(chunk);
    if (it == chunks_.end()) {
      if (chunks_.size() >= kMaxChunks) chunks_.clear();
      std::vector<uint8_t> data(kChunk);
      data.resize(volume_.Read(offset_ + chunk * kChunk, data.data(), kChunk));
      it = chunks_.emplace(chunk, std::move(data)).first;
    }
    const uint64_t within = (at + i) % kChunk;
    // A short read leaves a short chunk in the cache, so bytes past its end fail here without a
    // new read until the cache is cleared.
    if (within >= it->second.size()) return false;
    bytes[i] = it->second[within];
  }
  if (bits_ == 12) {
    const uint16_t pair = Le16(bytes);
    *value = cluster & 1 ? pair >> 4 : pair & 0x0FFF;
  } else if (bits_ == 16) {
    *value = Le16(bytes);
  } else {
    *value = Le32(bytes);
  }
  return true;
}

bool FatTable::IsEndMark(uint32_t value) const {
  switch (bits_) {
    case 12: return value >= 0xFF8;
    case 16: return value >= 0xFFF8;
    default: return (value & 0x0FFFFFFF) >= 0x0FFFFFF8 || value == 0xFFFFFFFFu;
  }
}

bool FatTable::IsFree(uint32_t cluster) {
  uint32_t value = 1;
  return InRange(cluster) && Entry(cluster, &value) && (bits_ == 32 ? value & 0x0FFFFFFF : value) == 0;
}

std::vector<uint32_t> FatTable::Chain(uint32_t first, uint64_t most, std::u16string* why) {
  std::vector<uint32_t> chain;
  std::unordered_set<uint32_t> seen;
  uint32_t cluster = first;
  while (chain.size() < most) {
    if (!InRange(cluster)) {
      *why = u"its cluster chain leads to cluster " + DecimalText(cluster) + u", outside the volume";
      break;
    }
    if (!seen.insert(cluster).second) {
      *why = u"its cluster chain loops at cluster " + DecimalText(cluster);
      break;
    }
    chain.push_back(cluster);
    // Leaves before the last cluster's link is read: a chain that already has the clusters asked
    // for must not report a broken link after them.
    if (chain.size() == most) break;
    uint32_t next = 0;
    if (!Entry(cluster, &next)) {
      *why = u"the allocation table cannot be read at cluster " + DecimalText(cluster);
      break;
    }
    if (IsEndMark(next)) break;
    if (bits_ == 32) next &= 0x0FFFFFFF;  // exFAT uses all 32 bits, FAT32 the low 28
    if (next == 0) {
      *why = u"its cluster chain meets the free cluster " + DecimalText(cluster);
      break;
    }
    cluster = next;
  }
  return chain;
}

}  // namespace salvor::portable
