/*
 * Packs a file's location into an element's three engine values and a byte block, and unpacks it
 * again. The encoders leave the element pointing at the caller's storage, which must outlive each
 * use of the element. The decoders accept a block only if both its length and its tag fit, so a
 * walked file and a carved file are not mistaken for each other.
 */
#include "engine_data.h"

namespace salvor::tsk {
namespace {

constexpr uint32_t kTag = 0x314B5354;        // "TSK1"
constexpr uint32_t kCarvedTag = 0x434B5354;  // "TSKC"

// Writes the low byte first on any machine: 0x0102 in 4 bytes becomes 02 01 00 00. Get reads the
// same order, so the two have to change together.
void Put(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t Get(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

}  // namespace

void EncodeLocation(const FileLocation& where, UGElement& e, EngineDataBytes& storage) {
  Put(storage.data(), kTag, 4);
  Put(storage.data() + 4, where.fsType, 4);
  Put(storage.data() + 8, where.fsOffset, 8);
  Put(storage.data() + 16, where.volumeLength, 8);
  e.engineValueA = where.metaAddress;
  e.engineValueB = where.volumeNumber;
  // The type takes the upper 16 bits and the id the lower: type 128 with id 3 gives 0x00800003. A
  // type above 16 bits loses its upper part here.
  e.engineValueC = (where.attributeType & 0xFFFFu) << 16 | where.attributeId;
  e.engineData = storage.data();
  e.engineDataLength = static_cast<uint32_t>(storage.size());
}

std::optional<FileLocation> DecodeLocation(const UGElement& e) {
  // The length is checked before the tag is read, so a short block is not read past its end.
  if (e.engineData == nullptr || e.engineDataLength != sizeof(EngineDataBytes)) return std::nullopt;
  if (Get(e.engineData, 4) != kTag) return std::nullopt;
  FileLocation where;
  where.fsType = static_cast<uint32_t>(Get(e.engineData + 4, 4));
  where.fsOffset = Get(e.engineData + 8, 8);
  where.volumeLength = Get(e.engineData + 16, 8);
  where.metaAddress = e.engineValueA;
  where.volumeNumber = e.engineValueB;
  where.attributeType = e.engineValueC >> 16;
  where.attributeId = static_cast<uint16_t>(e.engineValueC & 0xFFFFu);
  return where;
}

void EncodeCarvedLocation(const CarvedLocation& where, UGElement& e, CarvedDataBytes& storage) {
  // Bytes 4 to 7 are not written below and would otherwise hold whatever the storage held before.
  storage.fill(0);
  Put(storage.data(), kCarvedTag, 4);
  Put(storage.data() + 8, where.imageOffset, 8);
  Put(storage.data() + 16, where.length, 8);
  // The cast keeps the bit pattern, so a time before 1970 comes back negative when the decoder
  // casts it back.
  Put(storage.data() + 24, static_cast<uint64_t>(where.modified), 8);
  Put(storage.data() + 32, where.firstPiece, 8);
  Put(storage.data() + 40, where.gap, 8);
  e.engineValueA = where.imageOffset;
  e.engineValueB = where.volumeNumber;
  e.engineValueC = 0;
  e.engineData = storage.data();
  e.engineDataLength = static_cast<uint32_t>(storage.size());
}

std::optional<CarvedLocation> DecodeCarvedLocation(const UGElement& e) {
  if (e.engineData == nullptr || e.engineDataLength != sizeof(CarvedDataBytes)) return std::nullopt;
  if (Get(e.engineData, 4) != kCarvedTag) return std::nullopt;
  CarvedLocation where;
  where.imageOffset = Get(e.engineData + 8, 8);
  where.length = Get(e.engineData + 16, 8);
  where.modified = static_cast<int64_t>(Get(e.engineData + 24, 8));
  where.firstPiece = Get(e.engineData + 32, 8);
  where.gap = Get(e.engineData + 40, 8);
  where.volumeNumber = e.engineValueB;
  return where;
}

}  // namespace salvor::tsk
