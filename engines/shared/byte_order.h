// Fixed-width numbers from the bytes of an image: little-endian (FAT, NTFS, exFAT, MBR,
// GPT) and big-endian (VHD). Callers bound their offsets first.
#pragma once
#include <cstddef>
#include <cstdint>

namespace salvor::engine {

inline uint64_t LittleEndian(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(LittleEndian(p, 2)); }
inline uint32_t Le32(const uint8_t* p) { return static_cast<uint32_t>(LittleEndian(p, 4)); }
inline uint64_t Le64(const uint8_t* p) { return LittleEndian(p, 8); }

inline uint64_t BigEndian(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}
inline uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(BigEndian(p, 4)); }
inline uint64_t Be64(const uint8_t* p) { return BigEndian(p, 8); }

inline void PutLe(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace salvor::engine
