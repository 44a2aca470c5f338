// Bytes of an image as the repairs read them: whole or not at all, and little-endian
// numbers in them.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <optional>
#include <string>

namespace salvor::tsk {

// `length` bytes at `at` (through libtsk, so through what is laid over the image), or
// nothing when the image does not hold them all.
std::optional<std::string> ReadImageBytes(TSK_IMG_INFO* image, uint64_t at, uint64_t length);

inline uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16; }
inline uint64_t Le64(const std::string& b, size_t at) { return Le32(b, at) | static_cast<uint64_t>(Le32(b, at + 4)) << 32; }

}  // namespace salvor::tsk
