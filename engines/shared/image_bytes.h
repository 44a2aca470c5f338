// The bytes of a source as the copies' finders read them, whatever reads the image.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace salvor::engine {

struct ImageBytes {
  uint64_t size = 0;
  // `length` bytes at `at`, or nothing when the image does not give them all.
  std::function<std::optional<std::string>(uint64_t at, uint64_t length)> read;
};

// `length` bytes at `at`, or nothing when the image does not hold them all.
inline std::optional<std::string> ReadBytes(const ImageBytes& image, uint64_t at, uint64_t length) {
  if (length == 0 || at > image.size || length > image.size - at) return std::nullopt;
  return image.read(at, length);
}

// Little-endian fields of what was read.
inline uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16; }
inline uint64_t Le64(const std::string& b, size_t at) { return Le32(b, at) | static_cast<uint64_t>(Le32(b, at + 4)) << 32; }

}  // namespace salvor::engine
