// The parts of a source that no file system covers, for carving: each partition in which
// no file system opens, the space between and after the partitions, or the whole image
// when it has neither a table nor a file system.
#pragma once
#include <string>
#include <vector>

#include "carve/signature_scan.h"
#include "source_session.h"

namespace salvor::tsk {

using carve::ByteRange;

struct OutsideSpace {
  std::u16string name;  // unique in the source
  std::vector<ByteRange> ranges;
};

// After FindVolumes; `volumes` is what it found.
std::vector<OutsideSpace> FindOutsideSpace(const SourceSession& session, const std::vector<FoundVolume>& volumes);

}  // namespace salvor::tsk
