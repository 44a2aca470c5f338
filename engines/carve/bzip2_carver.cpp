// bzip2: libbz2 decodes the stream to its end-of-stream mark, checking each block's CRC
// and the stream's.
#include <bzlib.h>

#include <vector>

#include "carvers.h"
#include "stream_end.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxBzip2 = uint64_t{4} << 30;

}  // namespace

std::optional<CarvedFile> CarveBzip2(CarveInput& in) {
  bz_stream z{};
  if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) return std::nullopt;
  std::vector<char> out(size_t{256} << 10);
  uint64_t produced = 0;
  const std::optional<uint64_t> end =
      StreamEnd(in, 0, std::min(in.limit(), kMaxBzip2), [&](const uint8_t* data, size_t size, size_t& used) {
        // libbz2 declares next_in without const but only reads through it.
        z.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
        z.avail_in = static_cast<unsigned>(size);
        // Each call overwrites the same buffer: the decoded bytes are not kept, only counted.
        z.next_out = out.data();
        z.avail_out = static_cast<unsigned>(out.size());
        const int rc = BZ2_bzDecompress(&z);
        // Input left over after the end mark is not counted as used, so bytes that follow the
        // stream stay out of the file's length.
        used = size - z.avail_in;
        const size_t made = out.size() - z.avail_out;
        produced += made;
        if (rc == BZ_STREAM_END) return DecodeStep::kEnd;
        // A call that takes no input and makes no output would repeat forever, so it counts as
        // bad.
        if (rc != BZ_OK || produced > kMaxDecodedBytes || (used == 0 && made == 0)) return DecodeStep::kBad;
        return DecodeStep::kMore;
      });
  // Comes before the test of `end` so that a failed decode also frees libbz2's state.
  BZ2_bzDecompressEnd(&z);
  if (!end) return std::nullopt;
  CarvedFile file;
  file.length = *end;
  file.extension = "bz2";
  return file;
}

}  // namespace salvor::carve
