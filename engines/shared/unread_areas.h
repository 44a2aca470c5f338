// The areas of the source that an imaging run could not read, as the host tells them from
// the image's map (KqSetUnreadAreas): the image holds no true bytes there, so a file whose
// content lies there is partial and a folder whose entries lie there is a problem.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace salvor::engine {

// A stretch of a file (or folder) and where it lies in the source.
struct PlacedBytes {
  uint64_t fileOffset = 0, imageOffset = 0, length = 0;
};

// The unread areas of one source: sorted pairs of start and end (exclusive), apart.
using UnreadAreas = std::vector<std::pair<uint64_t, uint64_t>>;

// `count` pairs of offset and length in `source` (the file the engine opens for it); they
// replace the areas told before, of whatever source (none: count 0).
void SetUnreadAreas(std::string source, const uint64_t* pairs, int32_t count);
// The areas told of `source`; null when none were told of it.
std::shared_ptr<const UnreadAreas> UnreadAreasOf(const std::string& source);

// What of a file lies in unread areas: its byte ranges in the file, merged and in order.
struct UnreadParts {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;  // first and last byte, in the file
  uint64_t bytes = 0;
};
// Nothing when no byte of `places` lies in an unread area (or `areas` is null).
std::optional<UnreadParts> UnreadPartsOf(const UnreadAreas* areas, const std::vector<PlacedBytes>& places);

// "unread parts: bytes 4096-8191, 12288-16383 (8192 bytes) lie where the image could not
// be read"; every range up to a bound, the rest counted.
std::u16string UnreadPartsReason(const UnreadParts& parts);

}  // namespace salvor::engine
