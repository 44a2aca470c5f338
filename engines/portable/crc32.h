// The CRC-32 of GPT headers and tables (the IEEE polynomial, reflected).
#pragma once
#include <cstddef>
#include <cstdint>

namespace salvor::portable {

uint32_t Crc32(const uint8_t* data, size_t length);

}  // namespace salvor::portable
