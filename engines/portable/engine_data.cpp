/*
 * Packs a file's location into an element's engine fields and reads it back. The two functions
 * share one little-endian layout and must change together; ref.meta and the volume number travel
 * in engineValueA and engineValueB, not in the byte block.
 */
#include "engine_data.h"

#include "byte_order.h"

namespace salvor::portable {
namespace {

constexpr uint32_t kTag = 0x31514B50;  // "PKQ1"

}  // namespace

void EncodeLocation(const FileLocation& where, UGElement& e, EngineDataBytes& storage) {
  storage.fill(0);
  PutLe(storage.data(), kTag, 4);
  PutLe(storage.data() + 4, static_cast<uint32_t>(where.kind), 4);
  PutLe(storage.data() + 8, where.fsOffset, 8);
  PutLe(storage.data() + 16, where.volumeLength, 8);
  PutLe(storage.data() + 24, where.ref.extra, 8);
  PutLe(storage.data() + 32, where.ref.flags, 4);
  PutLe(storage.data() + 40, where.firstPiece, 8);
  PutLe(storage.data() + 48, where.gap, 8);
  e.engineValueA = where.ref.meta;
  e.engineValueB = where.volumeNumber;
  e.engineValueC = static_cast<uint32_t>(where.ref.extra);
  // The element borrows `storage`, so the caller must keep it alive for as long as the element's
  // data is read.
  e.engineData = storage.data();
  e.engineDataLength = static_cast<uint32_t>(storage.size());
}

std::optional<FileLocation> DecodeLocation(const UGElement& e) {
  // The exact length is checked first, so the fixed offsets below stay inside the block.
  if (e.engineData == nullptr || e.engineDataLength != sizeof(EngineDataBytes)) return std::nullopt;
  if (Le32(e.engineData) != kTag) return std::nullopt;
  const uint32_t kind = Le32(e.engineData + 4);
  // Rejects numbers outside the known kinds before the cast to FsKind.
  if (kind < static_cast<uint32_t>(FsKind::Fat12) || kind > static_cast<uint32_t>(FsKind::ExFat)) return std::nullopt;
  FileLocation where;
  where.kind = static_cast<FsKind>(kind);
  where.fsOffset = Le64(e.engineData + 8);
  where.volumeLength = Le64(e.engineData + 16);
  where.ref.extra = Le64(e.engineData + 24);
  where.ref.flags = Le32(e.engineData + 32);
  where.firstPiece = Le64(e.engineData + 40);
  where.gap = Le64(e.engineData + 48);
  where.ref.meta = e.engineValueA;
  where.volumeNumber = e.engineValueB;
  return where;
}

}  // namespace salvor::portable
