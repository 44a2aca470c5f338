// The content of a file laid out in clusters (FAT, exFAT): the listed clusters in order,
// runs of adjacent ones read at once; past the valid length it reads as zeros.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "file_system.h"

namespace salvor::portable {

// The runs of free clusters in [first, end), in order, as `isFree` tells each cluster;
// `each` returns false to stop (and this then returns false). The walk of the free space.
bool ForEachClusterRun(uint64_t first, uint64_t end, const std::function<bool(uint64_t)>& isFree,
                       const std::function<bool(uint64_t runFirst, uint64_t runEnd)>& each);

struct ClusterHeap {
  uint64_t dataOffset = 0;  // where cluster 2 starts
  uint32_t clusterBytes = 0;
};

// The free space of a heap of `clusterCount` clusters (numbered from 2), as byte ranges
// of the volume, in order; `each` returns false to stop (and this then returns false).
bool ForEachFreeHeapRun(ClusterHeap heap, uint32_t clusterCount, const std::function<bool(uint64_t)>& isFree,
                        const std::function<bool(uint64_t begin, uint64_t end)>& each);

// The heap's clusters, in bytes of the volume.
carve::ClusterLayout HeapClusters(ClusterHeap heap, uint32_t clusterCount, std::function<bool(uint64_t)> isFree);

// A deleted file's clusters, its chain being cleared: the free ones from `first` (inside
// the heap) on, until `need` are found or the heap ends, when `stop` says so.
void FreeClustersFrom(uint32_t first, uint64_t need, uint32_t clusterCount, const std::function<bool(uint64_t)>& isFree,
                      std::vector<uint32_t>& clusters, std::u16string& stop);

class ClusterContent final : public FileContent {
 public:
  // `stop` says why the clusters end early, when they do.
  ClusterContent(ImageReader& volume, ClusterHeap heap, std::vector<uint32_t> clusters, std::u16string stop,
                 uint64_t validBytes = std::numeric_limits<uint64_t>::max())
      : volume_(volume), heap_(heap), clusters_(std::move(clusters)), stop_(std::move(stop)), valid_(validBytes) {}
  size_t Read(uint64_t offset, void* buffer, size_t length, std::u16string& why) override;
  void AddRanges(std::vector<carve::ByteRange>& out) const override;

 private:
  ImageReader& volume_;
  ClusterHeap heap_;
  std::vector<uint32_t> clusters_;
  std::u16string stop_;
  uint64_t valid_;
};

}  // namespace salvor::portable
