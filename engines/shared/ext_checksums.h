// The checksums ext4 keeps over its superblock and group descriptors (crc32c with
// metadata_csum, crc16 with the older gdt_csum), computed as the kernel does: no final
// inversion, the seed given.
#pragma once
#include <cstddef>
#include <cstdint>

namespace salvor::engine {

uint32_t Crc32cUpdate(uint32_t crc, const void* data, size_t length);
uint16_t Crc16Update(uint16_t crc, const void* data, size_t length);

}  // namespace salvor::engine
