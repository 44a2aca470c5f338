// SQLite: the header's page size times its page count, trusted only where the header
// says that count is current (the version-valid-for number equals the change counter)
// and its fixed fields hold their fixed values.
#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxSqlite = uint64_t{16} << 30;

}  // namespace

std::optional<CarvedFile> CarveSqlite(CarveInput& in) {
  uint8_t h[100];
  if (!in.Read(0, h, sizeof h)) return std::nullopt;
  const auto be16 = [&](int at) { return static_cast<uint32_t>(h[at] << 8 | h[at + 1]); };
  const auto be32 = [&](int at) { return static_cast<uint32_t>(h[at]) << 24 | be16(at) << 16 | be16(at + 2); };
  const uint32_t rawPageSize = be16(16);
  const uint64_t pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return std::nullopt;
  if (h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2 || h[21] != 64 || h[22] != 32 || h[23] != 32) return std::nullopt;
  if (h[20] >= pageSize - 480) return std::nullopt;  // reserved bytes leave a usable page
  const uint32_t pages = be32(28);
  if (pages == 0 || be32(24) != be32(92)) return std::nullopt;
  const uint64_t length = pageSize * pages;
  if (length > std::min(in.limit(), kMaxSqlite)) return std::nullopt;
  // The first page is a table b-tree page (leaf or interior) after the header.
  const std::optional<uint8_t> pageType = in.U8(100);
  if (pageType != 0x0D && pageType != 0x05) return std::nullopt;
  CarvedFile file;
  file.length = length;
  file.extension = "sqlite";
  return file;
}

}  // namespace salvor::carve
