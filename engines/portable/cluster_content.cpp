/*
 * Turns cluster numbers into bytes of the volume, both for reading a file's content and for
 * describing free space. Clusters are numbered from 2, so each conversion subtracts 2 before
 * multiplying by the cluster size. ForEachFreeHeapRun builds on ForEachClusterRun, and both take
 * the state of a cluster from the caller's isFree. FreeClustersFrom fills a cluster list and stop
 * text of the kind ClusterContent takes.
 */
#include "cluster_content.h"

#include <algorithm>
#include <cstring>

namespace salvor::portable {

size_t ClusterContent::Read(uint64_t offset, void* buffer, size_t length, std::u16string& why) {
  auto* out = static_cast<uint8_t*>(buffer);
  const uint64_t clusterBytes = heap_.clusterBytes;
  size_t done = 0;
  while (done < length) {
    const uint64_t at = offset + done;
    if (at >= valid_) {
      // What was never written reads as zeros, whether or not clusters hold it.
      std::memset(out + done, 0, length - done);
      return length;
    }
    const uint64_t index = at / clusterBytes, within = at % clusterBytes;
    // A list that runs out before the valid length gives a short read, with the reason in `why`;
    // the bytes already copied still count.
    if (index >= clusters_.size()) {
      why = stop_.empty() ? u"its clusters end before its size" : stop_;
      break;
    }
    uint64_t run = 1;
    // Grows the run while the next cluster is adjacent on the volume and more bytes are wanted.
    // With 4096-byte clusters {5, 6, 9}, a read of 8000 at 5000 takes 3192 bytes from cluster 6,
    // then 4096 from cluster 9, and stops at 7288.
    while (index + run < clusters_.size() && clusters_[index + run] == clusters_[index] + run &&
           run * clusterBytes - within < length - done) {
      ++run;
    }
    const uint64_t wanted = std::min<uint64_t>({length - done, run * clusterBytes - within, valid_ - at});
    const auto n = static_cast<size_t>(wanted);
    const uint64_t from = heap_.dataOffset + uint64_t{clusters_[index] - 2} * clusterBytes + within;
    const size_t got = volume_.Read(from, out + done, n);
    done += got;
    if (got < n) {
      why = u"the volume cannot be read at byte " + DecimalText(from + got);
      break;
    }
  }
  return done;
}

void ClusterContent::AddRanges(std::vector<carve::ByteRange>& out) const {
  for (const uint32_t c : clusters_) {
    const uint64_t begin = heap_.dataOffset + uint64_t{c - 2} * heap_.clusterBytes;
    // Adjacent clusters share one range, which may also extend the last range already in `out`.
    // Whole clusters are added, whatever the valid length.
    if (!out.empty() && out.back().end == begin) {
      out.back().end += heap_.clusterBytes;
    } else {
      out.push_back({begin, begin + heap_.clusterBytes});
    }
  }
}

bool ForEachClusterRun(uint64_t first, uint64_t end, const std::function<bool(uint64_t)>& isFree,
                       const std::function<bool(uint64_t runFirst, uint64_t runEnd)>& each) {
  uint64_t runFirst = 0;
  bool inRun = false;
  for (uint64_t c = first; c < end; ++c) {
    const bool free = isFree(c);
    if (free && !inRun) runFirst = c;
    if (!free && inRun && !each(runFirst, c)) return false;
    inRun = free;
  }
  // A run still open at `end` has met no used cluster to close it, so it is handed over here. With
  // 3, 4 and 6 free in [2, 7), the calls are (3, 5) and (6, 7).
  return !inRun || each(runFirst, end);
}

carve::ClusterLayout HeapClusters(ClusterHeap heap, uint32_t clusterCount, std::function<bool(uint64_t)> isFree) {
  carve::ClusterLayout layout;
  if (heap.clusterBytes == 0 || clusterCount == 0) return layout;
  layout.bytes = heap.clusterBytes;
  layout.origin = heap.dataOffset;
  layout.end = heap.dataOffset + uint64_t{clusterCount} * heap.clusterBytes;
  layout.isFree = [heap, clusterCount, isFree = std::move(isFree)](uint64_t offset) {
    if (offset < heap.dataOffset) return false;
    const uint64_t index = (offset - heap.dataOffset) / heap.clusterBytes;
    return index < clusterCount && isFree(index + 2);
  };
  return layout;
}

bool ForEachFreeHeapRun(ClusterHeap heap, uint32_t clusterCount, const std::function<bool(uint64_t)>& isFree,
                        const std::function<bool(uint64_t begin, uint64_t end)>& each) {
  return ForEachClusterRun(2, uint64_t{clusterCount} + 2, isFree, [&](uint64_t first, uint64_t end) {
    return each(heap.dataOffset + (first - 2) * heap.clusterBytes, heap.dataOffset + (end - 2) * heap.clusterBytes);
  });
}

void FreeClustersFrom(uint32_t first, uint64_t need, uint32_t clusterCount, const std::function<bool(uint64_t)>& isFree,
                      std::vector<uint32_t>& clusters, std::u16string& stop) {
  // Used clusters are skipped: from 5 with 6 in use, a need of 3 gives 5, 7 and 8.
  for (uint64_t c = first; clusters.size() < need && c < uint64_t{clusterCount} + 2; ++c) {
    if (isFree(c)) clusters.push_back(static_cast<uint32_t>(c));
  }
  if (clusters.size() < need) stop = u"the free clusters after its first one end before its size";
}

}  // namespace salvor::portable
