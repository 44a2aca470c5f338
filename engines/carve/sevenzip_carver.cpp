// 7z: the start header gives where the archive's header lies and how long it is, both
// under CRCs; the archive ends with that header. The header must be a plain or an
// encoded one.
#include "carvers.h"
#include "crc_of_range.h"
#include "shared/crc32.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMax7z = uint64_t{16} << 30;
constexpr uint64_t kMaxHeader = uint64_t{64} << 20;

}  // namespace

std::optional<CarvedFile> Carve7z(CarveInput& in) {
  uint8_t start[20];
  const std::optional<uint32_t> startCrc = in.U32LE(8);
  if (!startCrc || !in.Read(12, start, sizeof start)) return std::nullopt;
  if (engine::Crc32(start, sizeof start) != *startCrc) return std::nullopt;
  const auto offset = in.U64LE(12), size = in.U64LE(20);
  const auto headerCrc = in.U32LE(28);
  if (!offset || !size || !headerCrc || *size == 0 || *size > kMaxHeader || *offset > kMax7z) return std::nullopt;
  const uint64_t header = 32 + *offset, end = header + *size;
  if (end > std::min(in.limit(), kMax7z)) return std::nullopt;
  const std::optional<uint8_t> kind = in.U8(header);
  if (kind != 0x01 && kind != 0x17) return std::nullopt;
  if (CrcOfRange(in, header, *size) != *headerCrc) return std::nullopt;
  CarvedFile file;
  file.length = end;
  file.extension = "7z";
  return file;
}

}  // namespace salvor::carve
