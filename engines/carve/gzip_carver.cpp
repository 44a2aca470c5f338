// gzip: the member header, its deflate data inflated to its end, and the trailer's CRC and
// length checked against what came out. One member is one file; the modification time is
// the header's.
#include <zlib.h>

#include <vector>

#include "carvers.h"
#include "stream_end.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxGzip = uint64_t{4} << 30;
constexpr uint8_t kExtra = 4, kName = 8, kComment = 16, kHeaderCrc = 2;

// The offset after the zero that ends a text field at `from`, within 64 KiB.
std::optional<uint64_t> AfterText(CarveInput& in, uint64_t from) {
  const std::optional<uint64_t> zero = in.Find(from, from + (64 << 10), std::string_view("\0", 1));
  if (!zero) return std::nullopt;
  return *zero + 1;
}

}  // namespace

std::optional<CarvedFile> CarveGzip(CarveInput& in) {
  const std::optional<uint8_t> flags = in.U8(3);
  const std::optional<uint32_t> mtime = in.U32LE(4);
  if (!flags || !mtime) return std::nullopt;
  std::optional<uint64_t> pos = 10;
  if (*flags & kExtra) {
    const std::optional<uint16_t> extra = in.U16LE(10);
    pos = extra ? std::optional<uint64_t>(12 + *extra) : std::nullopt;
  }
  if (pos && (*flags & kName)) pos = AfterText(in, *pos);
  if (pos && (*flags & kComment)) pos = AfterText(in, *pos);
  if (pos && (*flags & kHeaderCrc)) *pos += 2;
  if (!pos) return std::nullopt;

  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
  std::vector<uint8_t> out(size_t{256} << 10);
  uLong crc = crc32(0, nullptr, 0);
  uint64_t produced = 0;
  const std::optional<uint64_t> end =
      StreamEnd(in, *pos, std::min(in.limit(), kMaxGzip), [&](const uint8_t* data, size_t size, size_t& used) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        used = size - z.avail_in;
        const size_t made = out.size() - z.avail_out;
        crc = crc32(crc, out.data(), static_cast<uInt>(made));
        produced += made;
        if (rc == Z_STREAM_END) return DecodeStep::kEnd;
        if ((rc != Z_OK) || produced > kMaxDecodedBytes || (used == 0 && made == 0)) return DecodeStep::kBad;
        return DecodeStep::kMore;
      });
  inflateEnd(&z);
  if (!end) return std::nullopt;
  if (in.U32LE(*end) != static_cast<uint32_t>(crc) || in.U32LE(*end + 4) != static_cast<uint32_t>(produced)) {
    return std::nullopt;
  }
  CarvedFile file;
  file.length = *end + 8;
  file.extension = "gz";
  file.modified = *mtime;
  return file;
}

}  // namespace salvor::carve
