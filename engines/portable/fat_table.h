// The file allocation table of FAT12/16/32 and exFAT: cluster chains followed with every
// link checked (inside the volume, not free, not bad, no loop).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "image_reader.h"

namespace salvor::portable {

class FatTable {
 public:
  // `bits` is 12, 16 or 32; clusters are numbered 2 .. clusterCount + 1.
  FatTable(ImageReader& volume, uint64_t offset, uint32_t bits, uint32_t clusterCount);

  bool InRange(uint64_t cluster) const { return cluster >= 2 && cluster < uint64_t{clusterCount_} + 2; }
  // Whether the cluster is free (a table that cannot be read there counts as not free).
  bool IsFree(uint32_t cluster);
  // The chain from `first`, at most `most` clusters. It stops early at an end mark, or
  // where a link breaks the chain's rules, and then `why` says so.
  std::vector<uint32_t> Chain(uint32_t first, uint64_t most, std::u16string* why);

 private:
  // The raw entry; false when the table cannot be read there.
  bool Entry(uint32_t cluster, uint32_t* value);
  bool IsEndMark(uint32_t value) const;

  ImageReader& volume_;
  uint64_t offset_;
  uint32_t bits_, clusterCount_;
  static constexpr uint32_t kChunk = 64 * 1024;
  static constexpr size_t kMaxChunks = 1024;  // 64 MiB of table kept at most
  std::map<uint64_t, std::vector<uint8_t>> chunks_;
};

}  // namespace salvor::portable
