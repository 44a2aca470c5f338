// Memory of plain structures: zero-filled blocks of this module's heap, freed only by
// the record class that made them. Counts read from a plain structure are bounded here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>

#include "records/byte_buffer.h"

namespace salvor {

// One zero-filled structure; throws std::bad_alloc.
template <typename M>
M* AllocPlain() {
  void* block = std::calloc(1, sizeof(M));
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<M*>(block);
}

// A zero-filled array of `count` elements; null for 0; throws std::bad_alloc.
template <typename T>
T* AllocPlainArray(size_t count) {
  if (count == 0) return nullptr;
  void* block = std::calloc(count, sizeof(T));
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<T*>(block);
}

inline void FreePlain(void* block) { std::free(block); }

// The number of elements a plain array really holds: a negative count or a null array
// is empty, never a huge allocation.
inline size_t PlainCount(const void* array, int32_t count) {
  return (array == nullptr || count <= 0) ? 0 : static_cast<size_t>(count);
}

// A count or length as the plain structures carry it.
template <typename Container>
int32_t PlainSize(const Container& c) {
  return static_cast<int32_t>(c.size());
}

// A copy of a byte buffer into a new plain block (null when empty).
uint8_t* MarshalBytes(std::span<const uint8_t> bytes);
// The bytes of a plain buffer; a null pointer or a length <= 0 gives none.
ByteBuffer UnmarshalBytes(const uint8_t* data, int32_t length);

// Marshals a record into a new structure; on failure frees what was filled so far.
// `fill` writes the structure, `release` frees what it owns.
template <typename M, typename Fill, typename Release>
M* MarshalNew(Fill&& fill, Release&& release) {
  M* plain = AllocPlain<M>();
  try {
    fill(*plain);
  } catch (...) {
    release(*plain);
    FreePlain(plain);
    throw;
  }
  return plain;
}

}  // namespace salvor
