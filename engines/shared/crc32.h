// The CRC-32 of the IEEE polynomial, reflected (GPT headers and tables, PNG chunks).
#pragma once
#include <cstddef>
#include <cstdint>

namespace salvor::engine {

// The CRC of `data`, continuing `crc` (the CRC of the bytes before; 0 for none).
uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0);

}  // namespace salvor::engine
