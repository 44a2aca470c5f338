#include "lznt1.h"

#include <cstring>

namespace salvor::portable {
namespace {

constexpr size_t kChunk = 4096;

// One chunk's tokens into out[0 .. limit); the bytes written or -1.
int64_t DecompressChunk(const uint8_t* in, size_t inLength, uint8_t* out, size_t limit) {
  size_t i = 0, o = 0;
  while (i < inLength && o < limit) {
    const uint8_t flags = in[i++];
    for (int bit = 0; bit < 8 && i < inLength && o < limit; ++bit) {
      if (!(flags & (1 << bit))) {
        out[o++] = in[i++];
        continue;
      }
      if (i + 2 > inLength) return -1;
      const uint16_t token = static_cast<uint16_t>(in[i] | in[i + 1] << 8);
      i += 2;
      // The further into the chunk, the more bits the offset takes.
      unsigned lengthBits = 12;
      for (size_t p = o - 1; o > 0 && p >= 0x10; p >>= 1) --lengthBits;
      const size_t offset = (token >> lengthBits) + 1u;
      const size_t length = (token & ((1u << lengthBits) - 1)) + 3u;
      if (offset > o) return -1;
      for (size_t k = 0; k < length && o < limit; ++k, ++o) out[o] = out[o - offset];
    }
  }
  return static_cast<int64_t>(o);
}

}  // namespace

int64_t DecompressLznt1(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength) {
  size_t i = 0, o = 0;
  while (i + 2 <= inLength && o < outLength) {
    const uint16_t header = static_cast<uint16_t>(in[i] | in[i + 1] << 8);
    if (header == 0) break;  // the end of the unit's data
    const size_t size = (header & 0x0FFF) + 1u;
    i += 2;
    if (i + size > inLength) return -1;
    const size_t room = outLength - o < kChunk ? outLength - o : kChunk;
    if (header & 0x8000) {
      const int64_t n = DecompressChunk(in + i, size, out + o, room);
      if (n < 0) return -1;
      o += static_cast<size_t>(n);
      // A chunk that ends short stands for the rest of its 4 KiB as zeros only at the end.
      if (static_cast<size_t>(n) < room && i + size + 2 <= inLength && (in[i + size] | in[i + size + 1]) != 0) {
        std::memset(out + o, 0, room - static_cast<size_t>(n));
        o += room - static_cast<size_t>(n);
      }
    } else {
      const size_t n = size < room ? size : room;
      std::memcpy(out + o, in + i, n);
      o += n;
    }
    i += size;
  }
  return static_cast<int64_t>(o);
}

}  // namespace salvor::portable
