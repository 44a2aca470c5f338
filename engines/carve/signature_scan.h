// The carving scan over ranges of the image: every sector's first bytes are matched
// against the carvers' signatures, read in runs; a candidate goes to its carver, and a
// file found is skipped over (what it holds, such as a thumbnail, is part of it).
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "byte_ranges.h"
#include "carvers.h"
#include "cluster_layout.h"
#include "scan_source.h"
#include "search_memo.h"

namespace salvor::carve {

inline constexpr uint64_t kCarveSector = 512;

class SignatureScan {
 public:
  // `found` is called for each file carved.
  using Found = std::function<void(uint64_t imageOffset, const CarvedFile& file)>;
  SignatureScan(ScanSource& image, const uint8_t* cancel, Found found);

  // Scans one range (a file found in it ends within it). `afterRun` is called after each
  // run read. False when the cancel byte stopped it.
  bool Scan(const ByteRange& range, const std::function<void()>& afterRun = {});

  // The clusters of the file system scanned: where a file's second piece is looked for
  // (without them, files are taken to be in one piece).
  void UseClusters(ClusterLayout clusters) { clusters_ = std::move(clusters); }

  // Bytes of the ranges scanned so far (files skipped over included).
  uint64_t scanned() const { return scanned_; }

 private:
  ScanSource& image_;
  const uint8_t* cancel_;
  Found found_;
  std::vector<uint8_t> run_;
  SearchMemo memo_;
  ClusterLayout clusters_;
  uint64_t scanned_ = 0;
};

}  // namespace salvor::carve
