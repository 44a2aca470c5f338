#include "outside_space.h"

#include <algorithm>
#include <set>

#include "platform/utf8.h"
#include "unallocated_space.h"

namespace salvor::tsk {
namespace {

std::u16string UniqueName(std::u16string base, const std::set<std::u16string>& used) {
  std::u16string name = base;
  for (int k = 2; used.contains(name); ++k) name = base + u" #" + Utf8ToUtf16(std::to_string(k));
  return name;
}

}  // namespace

std::vector<OutsideSpace> FindOutsideSpace(const SourceSession& session, const std::vector<FoundVolume>& volumes) {
  std::set<std::u16string> used;
  for (const FoundVolume& v : volumes) used.insert(v.name);
  const uint64_t imageSize = session.image()->size > 0 ? static_cast<uint64_t>(session.image()->size) : 0;
  std::vector<OutsideSpace> spaces;
  const auto add = [&](std::u16string name, std::vector<ByteRange> ranges) {
    if (ranges.empty()) return;
    name = UniqueName(std::move(name), used);
    used.insert(name);
    spaces.push_back({std::move(name), std::move(ranges)});
  };
  const std::vector<SourceSession::Partition>& partitions = session.partitions();
  const bool wholeImageIsVolume = volumes.size() == 1 && volumes.front().offset == 0 &&
                                  std::none_of(partitions.begin(), partitions.end(),
                                               [](const auto& p) { return p.offset == 0; });
  if (volumes.empty() && partitions.empty()) {
    // Named as a file system over the whole image would be.
    add(u"Partition 1 (no file system)", {{0, imageSize}});
    return spaces;
  }
  if (wholeImageIsVolume) return spaces;  // a file system over the whole image, the table was none
  // The volumes' file systems are walked, never carved again: those found without the
  // table's word lie outside its partitions, or inside one it lists without a file system
  // (a protective MBR's whose GPT is lost).
  std::vector<ByteRange> walked;
  for (const FoundVolume& v : volumes) {
    if (v.offset < imageSize) walked.push_back({v.offset, std::min(imageSize, v.offset + v.length)});
  }
  std::vector<ByteRange> taken = walked;
  for (const SourceSession::Partition& p : partitions) {
    if (p.offset >= imageSize) continue;
    const ByteRange range{p.offset, std::min(imageSize, p.offset + p.length)};
    taken.push_back(range);
    if (!p.hasFileSystem)
      add(u"Partition " + Utf8ToUtf16(std::to_string(p.number)) + u" (no file system)", Subtract({range}, walked));
  }
  add(u"Unpartitioned space", Subtract({{0, imageSize}}, taken));
  return spaces;
}

}  // namespace salvor::tsk
