/*
 * Packs a carved file's position into an element's engine values and a 32-byte block, and reads it
 * back. The element keeps a pointer to the caller's storage, which must outlive the element's use.
 */
#include "carved_location.h"

namespace salvor::tsk {
namespace {

constexpr uint32_t kTag = 0x434B5354;  // "TSKC"

// Lowest byte first whatever the machine's byte order, so kTag is stored as the letters T, S, K,
// C.
void Put(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t Get(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

}  // namespace

void EncodeCarvedLocation(const CarvedLocation& where, UGElement& e, CarvedDataBytes& storage) {
  // Bytes 4 to 7 are written by no Put below; this keeps them zero.
  storage.fill(0);
  Put(storage.data(), kTag, 4);
  Put(storage.data() + 8, where.imageOffset, 8);
  Put(storage.data() + 16, where.length, 8);
  Put(storage.data() + 24, static_cast<uint64_t>(where.modified), 8);
  e.engineValueA = where.imageOffset;
  e.engineValueB = where.volumeNumber;
  e.engineValueC = 0;
  e.engineData = storage.data();
  e.engineDataLength = static_cast<uint32_t>(storage.size());
}

std::optional<CarvedLocation> DecodeCarvedLocation(const UGElement& e) {
  // The exact length is checked first, so the reads up to byte 31 stay inside the block.
  if (e.engineData == nullptr || e.engineDataLength != sizeof(CarvedDataBytes)) return std::nullopt;
  if (Get(e.engineData, 4) != kTag) return std::nullopt;
  CarvedLocation where;
  where.imageOffset = Get(e.engineData + 8, 8);
  where.length = Get(e.engineData + 16, 8);
  where.modified = static_cast<int64_t>(Get(e.engineData + 24, 8));
  where.volumeNumber = e.engineValueB;
  return where;
}

}  // namespace salvor::tsk
