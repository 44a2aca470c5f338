/*
 * Matches an image's failed sector runs against the places a file's bytes occupy and words the
 * overlap as a reason for the user. FailedSectorsOf drives it: it gets the failed runs, looks up
 * the attribute, has PlacesOf turn the attribute's runs into image byte ranges, and passes both
 * lists to FailedSectorsReason. A result of nullopt means no overlap was found, or there was
 * nothing to compare.
 */
#include "failed_sectors.h"

#include <algorithm>

#include "platform/utf8.h"

namespace salvor::tsk {
namespace {

// At most this many stretches are named; the rest are counted.
constexpr size_t kNamed = 3;

std::u16string Span(uint64_t first, uint64_t last) {
  std::string text = std::to_string(first);
  if (last != first) text += "-" + std::to_string(last);
  return Utf8ToUtf16(text);
}

// Stretches as words, those past the first few counted.
std::u16string Listed(std::vector<std::pair<uint64_t, uint64_t>> spans) {
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<uint64_t, uint64_t>> merged;
  for (const auto& s : spans) {
    // Sorted order lets each span be compared with the last merged one alone. Ends are inclusive,
    // so 0-3 and 4-7 touch and become 0-7; the max keeps a span lying inside the previous one from
    // shortening it.
    if (!merged.empty() && s.first <= merged.back().second + 1) merged.back().second = std::max(merged.back().second, s.second);
    else merged.push_back(s);
  }
  std::u16string words;
  for (size_t i = 0; i < merged.size() && i < kNamed; ++i) {
    if (i > 0) words += u", ";
    words += Span(merged[i].first, merged[i].second);
  }
  if (merged.size() > kNamed) words += u" and " + Utf8ToUtf16(std::to_string(merged.size() - kNamed)) + u" more";
  return words;
}

}  // namespace

const TSK_FS_ATTR* SavedAttribute(TSK_FS_FILE* file, uint32_t attributeType, uint16_t attributeId) {
  const TSK_FS_ATTR* attribute =
      attributeType == 0
          ? tsk_fs_file_attr_get(file)
          : tsk_fs_file_attr_get_type(file, static_cast<TSK_FS_ATTR_TYPE_ENUM>(attributeType), attributeId, 1);
  tsk_error_reset();
  return attribute;
}

std::vector<PlacedBytes> PlacesOf(const TSK_FS_INFO* fs, const TSK_FS_ATTR* attribute, uint64_t size) {
  std::vector<PlacedBytes> places;
  if (attribute == nullptr || !(attribute->flags & TSK_FS_ATTR_NONRES) || fs->block_size == 0) return places;
  const uint64_t block = fs->block_size;
  for (const TSK_FS_ATTR_RUN* run = attribute->nrd.run; run != nullptr; run = run->next) {
    if (run->flags & (TSK_FS_ATTR_RUN_FLAG_SPARSE | TSK_FS_ATTR_RUN_FLAG_FILLER)) continue;
    // The divisions come first so that none of the products below can wrap around.
    if (run->offset > size / block || run->len > UINT64_MAX / block || run->addr > UINT64_MAX / block) continue;
    const uint64_t from = run->offset * block;
    // An offset equal to size / block passes the check above; when size is a multiple of the
    // block, that run starts exactly at the end.
    if (from >= size) continue;
    // The last run is cut at the file's size, so a failed sector in the slack after it does not
    // count: 2 blocks of 4096 with size 5000 give 5000 bytes.
    places.push_back({from, fs->offset + run->addr * block, std::min(run->len * block, size - from)});
  }
  return places;
}

std::optional<std::u16string> FailedSectorsReason(const std::vector<PlacedBytes>& places,
                                                  const std::vector<SectorRun>& failed, uint32_t sectorBytes,
                                                  bool bytesKnown) {
  std::vector<std::pair<uint64_t, uint64_t>> sectors, bytes;
  for (const SectorRun& run : failed) {
    const uint64_t begin = run.first * sectorBytes, end = (run.first + run.count) * sectorBytes;
    for (const PlacedBytes& p : places) {
      // Both ranges are half-open. With 512-byte sectors, run 192-255 is image bytes 98304 to
      // 131072; for a place starting at file byte 0 and image byte 23040, that gives file bytes
      // 75264-108031.
      const uint64_t from = std::max(begin, p.imageOffset), to = std::min(end, p.imageOffset + p.length);
      if (from >= to) continue;
      // The whole failed run is named even if the file touches part of it; repeats from several
      // places merge in Listed.
      sectors.emplace_back(run.first, run.first + run.count - 1);
      bytes.emplace_back(p.fileOffset + (from - p.imageOffset), p.fileOffset + (to - p.imageOffset) - 1);
    }
  }
  if (sectors.empty()) return std::nullopt;
  std::u16string words = u"image sectors " + Listed(sectors) + u" fail their checksum";
  if (bytesKnown) words += u": bytes " + Listed(bytes) + u" of it read as zeros";
  return words;
}

std::optional<std::u16string> FailedSectorsOf(const EwfImage* image, const TSK_FS_INFO* fs, TSK_FS_FILE* file,
                                              uint32_t attributeType, uint16_t attributeId, uint64_t size) {
  if (image == nullptr) return std::nullopt;
  const std::vector<SectorRun> failed = image->FailedSectors();
  if (failed.empty()) return std::nullopt;
  const TSK_FS_ATTR* attribute = SavedAttribute(file, attributeType, attributeId);
  if (attribute == nullptr) return std::nullopt;
  return FailedSectorsReason(PlacesOf(fs, attribute, size), failed, image->sectorBytes(),
                             !(attribute->flags & TSK_FS_ATTR_COMP));
}

}  // namespace salvor::tsk
