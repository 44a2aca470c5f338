// PNG: the chunks from the signature, each with its CRC checked, to IEND; the first
// chunk is a 13-byte IHDR.
#include "carvers.h"
#include "crc_of_range.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxPng = uint64_t{256} << 20;
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;  // the format's own bound

bool IsChunkType(const uint8_t* t) {
  for (int i = 0; i < 4; ++i) {
    const bool letter = (t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z');
    if (!letter) return false;
  }
  return true;
}

}  // namespace

std::optional<CarvedFile> CarvePng(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxPng);
  uint64_t pos = 8;
  bool first = true;
  while (pos + 12 <= bound) {
    const std::optional<uint32_t> length = in.U32BE(pos);
    uint8_t type[4];
    if (!length || *length > kMaxChunkLength || !in.Read(pos + 4, type, 4) || !IsChunkType(type)) return std::nullopt;
    const uint64_t end = pos + 12 + *length;
    if (end > bound) return std::nullopt;
    const bool header = std::string_view(reinterpret_cast<const char*>(type), 4) == "IHDR";
    if (first && (!header || *length != 13)) return std::nullopt;
    first = false;
    if (CrcOfRange(in, pos + 4, 4 + uint64_t{*length}) != in.U32BE(pos + 8 + *length)) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(type), 4) == "IEND") {
      CarvedFile file;
      file.length = end;
      file.extension = "png";
      return file;
    }
    pos = end;
  }
  return std::nullopt;
}

}  // namespace salvor::carve
