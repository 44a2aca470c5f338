// xz: the stream header's flags under their CRC, then liblzma decodes the stream to its
// footer, checking every block's check and the index.
#include <lzma.h>

#include <vector>

#include "carvers.h"
#include "crc_of_range.h"
#include "stream_end.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxXz = uint64_t{4} << 30;
constexpr uint64_t kMemoryLimit = uint64_t{256} << 20;

}  // namespace

std::optional<CarvedFile> CarveXz(CarveInput& in) {
  const std::optional<uint32_t> flagsCrc = in.U32LE(8);
  if (!flagsCrc || CrcOfRange(in, 6, 2) != *flagsCrc) return std::nullopt;
  lzma_stream z = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&z, kMemoryLimit, 0) != LZMA_OK) return std::nullopt;
  std::vector<uint8_t> out(size_t{256} << 10);
  uint64_t produced = 0;
  const std::optional<uint64_t> end =
      StreamEnd(in, 0, std::min(in.limit(), kMaxXz), [&](const uint8_t* data, size_t size, size_t& used) {
        z.next_in = data;
        z.avail_in = size;
        z.next_out = out.data();
        z.avail_out = out.size();
        const lzma_ret rc = lzma_code(&z, size == 0 ? LZMA_FINISH : LZMA_RUN);
        used = size - z.avail_in;
        const size_t made = out.size() - z.avail_out;
        produced += made;
        if (rc == LZMA_STREAM_END) return DecodeStep::kEnd;
        if (rc != LZMA_OK || produced > kMaxDecodedBytes || (used == 0 && made == 0)) return DecodeStep::kBad;
        return DecodeStep::kMore;
      });
  lzma_end(&z);
  if (!end) return std::nullopt;
  CarvedFile file;
  file.length = *end;
  file.extension = "xz";
  return file;
}

}  // namespace salvor::carve
