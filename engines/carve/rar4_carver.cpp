// RAR 4 (and the older versions it reads): the signature is itself a block; each block
// has the low 16 bits of its header's CRC-32, a type, flags, the header's size and, when
// flag 0x8000 is set, the size of the data after it (a file block's packed size, with its
// high 32 bits when the file is large). The archive ends with its end block; every
// header's CRC must hold, and an archive whose headers are encrypted is not carved.
#include <vector>

#include "carvers.h"
#include "shared/byte_order.h"
#include "shared/crc32.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxRar = uint64_t{16} << 30;
constexpr int kMaxBlocks = 1 << 20;
constexpr uint64_t kSignature = 7;
constexpr uint8_t kArchive = 0x73, kFileBlock = 0x74, kEnd = 0x7B;
constexpr uint16_t kHasAddSize = 0x8000, kLargeFile = 0x0100, kEncryptedHeaders = 0x0080;

using engine::Le32;

// A DOS date and time (local, as the archiver's clock read), or 0 when it is none.
int64_t FromDosTime(uint32_t t) {
  const int day = t >> 16 & 31, month = t >> 21 & 15;
  if (day == 0 || month == 0 || month > 12) return 0;
  return CivilSeconds(1980 + static_cast<int>(t >> 25), month, day, t >> 11 & 31, t >> 5 & 63, (t & 31) * 2);
}

}  // namespace

std::optional<CarvedFile> CarveRar4(CarveInput& in) {
  CarvedFile file;
  file.extension = "rar";
  bool sawFile = false;
  std::vector<uint8_t> header;
  uint64_t pos = kSignature;
  for (int block = 0; block < kMaxBlocks; ++block) {
    uint8_t head[7];
    if (!in.Read(pos, head, sizeof head)) return std::nullopt;
    const uint8_t type = head[2];
    const uint16_t crc = static_cast<uint16_t>(head[0] | head[1] << 8);
    const uint16_t flags = static_cast<uint16_t>(head[3] | head[4] << 8);
    const uint16_t size = static_cast<uint16_t>(head[5] | head[6] << 8);
    const bool isFile = type == kFileBlock;
    const size_t fixed = isFile ? 7 + 25 : (flags & kHasAddSize) ? 7 + 4 : 7;
    if (size < fixed) return std::nullopt;
    header.resize(size);
    if (!in.Read(pos, header.data(), size)) return std::nullopt;
    if ((engine::Crc32(header.data() + 2, size - 2) & 0xFFFF) != crc) return std::nullopt;
    if (block == 0 && type != kArchive) return std::nullopt;
    if (type == kArchive && (block > 0 || (flags & kEncryptedHeaders))) return std::nullopt;

    uint64_t dataSize = isFile || (flags & kHasAddSize) ? Le32(header.data() + 7) : 0;
    if (isFile) {
      if (flags & kLargeFile) {
        if (size < fixed + 8) return std::nullopt;
        dataSize |= uint64_t{Le32(header.data() + 32)} << 32;
      }
      if (!sawFile) {
        sawFile = true;
        file.modified = FromDosTime(Le32(header.data() + 20));
      }
    }
    if (dataSize > kMaxRar || pos + size + dataSize > kMaxRar) return std::nullopt;
    pos += size + dataSize;
    if (!in.Within(pos)) return std::nullopt;
    if (type == kEnd) {
      file.length = pos;
      return file;
    }
  }
  return std::nullopt;
}

}  // namespace salvor::carve
