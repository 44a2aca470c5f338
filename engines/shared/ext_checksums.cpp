/*
 * Computes reflected CRCs a byte at a time from 256-entry tables, each built on the first call.
 * The result can be passed back in as `crc`, so several pieces give the same sum as one joined
 * buffer.
 */
#include "shared/ext_checksums.h"

#include <array>

namespace salvor::engine {
namespace {

template <typename T>
std::array<T, 256> Table(T reflectedPolynomial) {
  std::array<T, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    T c = static_cast<T>(i);
    for (int k = 0; k < 8; ++k) c = static_cast<T>(c & 1 ? (c >> 1) ^ reflectedPolynomial : c >> 1);
    table[i] = c;
  }
  return table;
}

}  // namespace

uint32_t Crc32cUpdate(uint32_t crc, const void* data, size_t length) {
  static const std::array<uint32_t, 256> table = Table<uint32_t>(0x82F63B78u);
  const auto* p = static_cast<const uint8_t*>(data);
  // The low byte picks the table entry for eight bit steps at once, and the rest moves down.
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint16_t Crc16Update(uint16_t crc, const void* data, size_t length) {
  static const std::array<uint16_t, 256> table = Table<uint16_t>(0xA001);
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>(table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

}  // namespace salvor::engine
