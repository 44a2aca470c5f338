// The element record exchanged with the parse engine: 448 bytes on i686.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"

inline constexpr std::size_t kUGAttributesChars = 128;  // up to 127 characters + NUL
inline constexpr std::size_t kUGDateChars = 32;         // up to 31 characters + NUL

enum UGElementType : uint32_t { UGVolume = 1, UGFolder = 2, UGFile = 4 };

struct UGElement {
  const char16_t* name;                   // separate buffer owned by whoever filled the record
  char16_t attributes[kUGAttributesChars];  // e.g. "NORMAL"
  char16_t created[kUGDateChars];
  char16_t modified[kUGDateChars];
  uint32_t type;                          // 1 volume, 2 folder, 4 file; others ignored
  alignas(8) uint64_t id;
  alignas(8) uint64_t parentId;           // 0: directly in the current volume
  alignas(8) uint64_t volumeId;
  alignas(8) uint64_t size;               // non-zero on a volume: not searchable as a parent
  alignas(8) uint64_t engineValueA;
  uint32_t engineValueB;
  uint32_t engineValueC;
  const uint8_t* engineData;              // opaque engine bytes, or null
  uint32_t engineDataLength;
};

// A freshly initialised record: null name, zero numbers, null data, empty texts.
inline void InitUGElement(UGElement& e) {
  e = UGElement{};
}

#if SALVOR_I686_LAYOUT
static_assert(sizeof(UGElement) == 448);
static_assert(offsetof(UGElement, name) == 0);
static_assert(offsetof(UGElement, attributes) == 4);
static_assert(offsetof(UGElement, created) == 260);
static_assert(offsetof(UGElement, modified) == 324);
static_assert(offsetof(UGElement, type) == 388);
static_assert(offsetof(UGElement, id) == 392);
static_assert(offsetof(UGElement, parentId) == 400);
static_assert(offsetof(UGElement, volumeId) == 408);
static_assert(offsetof(UGElement, size) == 416);
static_assert(offsetof(UGElement, engineValueA) == 424);
static_assert(offsetof(UGElement, engineValueB) == 432);
static_assert(offsetof(UGElement, engineValueC) == 436);
static_assert(offsetof(UGElement, engineData) == 440);
static_assert(offsetof(UGElement, engineDataLength) == 444);
#endif
