/*
 * Turns the host's offset and length pairs into one sorted, merged list for a single source, then
 * intersects a file's placed stretches with it. The resulting image ranges are mapped back to file
 * offsets, merged again and put into words. The lock covers only the swap and the lookup, since a
 * published list is constant.
 */
#include "shared/unread_areas.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/utf8.h"

namespace salvor::engine {
namespace {

// Set on the thread that starts a parse, read by the saves of any thread: a whole list
// is swapped, never changed in place.
using Areas = UnreadAreas;
std::mutex lock;
std::string toldSource;
std::shared_ptr<const Areas> told;

// A save's reason travels through a buffer of 1,024 characters.
constexpr size_t kNamedRanges = 24;

}  // namespace

std::shared_ptr<const UnreadAreas> UnreadAreasOf(const std::string& source) {
  std::lock_guard<std::mutex> hold(lock);
  // The caller shares ownership, so its list stays valid when another one is told meanwhile.
  return source == toldSource ? told : nullptr;
}

void SetUnreadAreas(std::string source, const uint64_t* pairs, int32_t count) {
  auto areas = std::make_shared<Areas>();
  for (int32_t i = 0; pairs != nullptr && i < count; ++i) {
    const uint64_t start = pairs[2 * i], length = pairs[2 * i + 1];
    if (length == 0) continue;
    // A length running past the 64-bit range is clamped to its end instead of wrapping to a small
    // offset.
    areas->emplace_back(start, length > UINT64_MAX - start ? UINT64_MAX : start + length);
  }
  std::sort(areas->begin(), areas->end());
  Areas merged;
  for (const auto& area : *areas) {
    // Touching areas join too: 0-512 and 512-1024 become 0-1024. UnreadPartsOf needs them sorted
    // and apart, as its binary search goes by their ends.
    if (!merged.empty() && area.first <= merged.back().second) merged.back().second = std::max(merged.back().second, area.second);
    else merged.push_back(area);
  }
  std::lock_guard<std::mutex> hold(lock);
  toldSource = std::move(source);
  // An empty list is stored as null, so it reads the same as a source nothing was told of.
  told = merged.empty() ? nullptr : std::make_shared<const Areas>(std::move(merged));
}

std::optional<UnreadParts> UnreadPartsOf(const UnreadAreas* areas, const std::vector<PlacedBytes>& places) {
  if (areas == nullptr) return std::nullopt;
  std::vector<std::pair<uint64_t, uint64_t>> ranges;  // first, last byte in the file
  for (const PlacedBytes& p : places) {
    if (p.length == 0 || p.length > UINT64_MAX - p.imageOffset) continue;
    const uint64_t end = p.imageOffset + p.length;
    // The first area that ends after the place starts.
    auto it = std::upper_bound(areas->begin(), areas->end(), p.imageOffset,
                               [](uint64_t offset, const auto& area) { return offset < area.second; });
    for (; it != areas->end() && it->first < end; ++it) {
      const uint64_t from = std::max(it->first, p.imageOffset), to = std::min(it->second, end);
      // A place at file offset 0, image offset 1000 and length 500 meets area 1200-1300 in file
      // bytes 200-299; the end turns inclusive here.
      ranges.emplace_back(p.fileOffset + (from - p.imageOffset), p.fileOffset + (to - p.imageOffset) - 1);
    }
  }
  if (ranges.empty()) return std::nullopt;
  std::sort(ranges.begin(), ranges.end());
  UnreadParts parts;
  for (const auto& r : ranges) {
    // With inclusive ends, the + 1 joins neighbours such as 0-99 and 100-199. Bytes reached
    // through two places are counted once.
    if (!parts.ranges.empty() && r.first <= parts.ranges.back().second + 1)
      parts.ranges.back().second = std::max(parts.ranges.back().second, r.second);
    else
      parts.ranges.push_back(r);
  }
  for (const auto& r : parts.ranges) parts.bytes += r.second - r.first + 1;
  return parts;
}

std::u16string UnreadPartsReason(const UnreadParts& parts) {
  std::string words = "unread parts: bytes ";
  for (size_t i = 0; i < parts.ranges.size() && i < kNamedRanges; ++i) {
    if (i > 0) words += ", ";
    words += std::to_string(parts.ranges[i].first) + "-" + std::to_string(parts.ranges[i].second);
  }
  // With 30 ranges, 24 are named and " and 6 more" follows; the byte total still covers all 30.
  if (parts.ranges.size() > kNamedRanges) words += " and " + std::to_string(parts.ranges.size() - kNamedRanges) + " more";
  words += " (" + std::to_string(parts.bytes) + " bytes) lie where the image could not be read";
  return Utf8ToUtf16(words);
}

}  // namespace salvor::engine
