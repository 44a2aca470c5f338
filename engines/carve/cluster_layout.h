// The clusters of the file system whose free space is carved: a file found in two pieces
// has its second piece start on one of them, and lie in free ones only.
#pragma once
#include <cstdint>
#include <functional>

namespace salvor::carve {

struct ClusterLayout {
  uint64_t bytes = 0;   // of a cluster; 0 where the engine does not know them
  uint64_t origin = 0;  // an image offset where a cluster starts
  uint64_t end = 0;     // the image offset past the last cluster
  // Whether the cluster holding the image byte is free (as its file system says).
  std::function<bool(uint64_t imageOffset)> isFree;

  bool known() const { return bytes != 0 && end > origin && isFree != nullptr; }
};

}  // namespace salvor::carve
