/*
 * Copies bytes into and out of plain blocks, allocating none for empty input.
 */
#include "records/plain_memory.h"

namespace salvor {

uint8_t* MarshalBytes(std::span<const uint8_t> bytes) {
  uint8_t* block = AllocPlainArray<uint8_t>(bytes.size());
  if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

ByteBuffer UnmarshalBytes(const uint8_t* data, int32_t length) {
  // Turns a length of -5 into 0.
  const size_t n = PlainCount(data, length);
  return ByteBuffer(data, n);
}

}  // namespace salvor
