// LZNT1, the compression of NTFS's compressed files: one compression unit at a time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace salvor::portable {

// Decompresses `in` into `out` (at most `outLength` bytes); the bytes written, or -1 when
// the data breaks the format (a reference before the start, a chunk past its end).
int64_t DecompressLznt1(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength);

}  // namespace salvor::portable
