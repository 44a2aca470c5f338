#include "raw_query.h"

#include <cstring>

namespace raw {

namespace {

using MarshalSlot = bool(__attribute__((thiscall)) *)(void* self, void** out);
using FreeMarshaledSlot = bool(__attribute__((thiscall)) *)(void* self, void* plain);

template <typename Fn>
Fn Slot(void* object, int index) {
  Fn const* table;
  std::memcpy(&table, object, sizeof table);
  return table[index];
}

}  // namespace

int32_t Int32At(const void* base, int offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(base) + offset, sizeof v);
  return v;
}

uint8_t ByteAt(const void* base, int offset) { return static_cast<const uint8_t*>(base)[offset]; }

const void* PointerAt(const void* base, int offset) {
  const void* p;
  std::memcpy(&p, static_cast<const char*>(base) + offset, sizeof p);
  return p;
}

std::u16string SharedStringAt(const void* base, int offset) {
  const auto* chars = static_cast<const char*>(PointerAt(base, offset));
  if (chars == nullptr) return {};
  const int32_t length = Int32At(chars, -12);
  const int32_t room = Int32At(chars, -8);
  if (length < 0 || length > room) return {};
  std::u16string text(static_cast<size_t>(length), u'\0');
  std::memcpy(text.data(), chars, static_cast<size_t>(length) * 2);
  return text;
}

std::u16string Bstr(const void* chars) {
  if (chars == nullptr) return {};
  const int32_t bytes = Int32At(chars, -4);
  std::u16string text(static_cast<size_t>(bytes / 2), u'\0');
  std::memcpy(text.data(), chars, static_cast<size_t>(bytes / 2) * 2);
  return text;
}

void* MarshalRecord(void* record) {
  void* plain = nullptr;
  if (!Slot<MarshalSlot>(record, 0)(record, &plain)) return nullptr;
  return plain;
}

void FreeMarshaledRecord(void* record, void* plain) { Slot<FreeMarshaledSlot>(record, 1)(record, plain); }

uint8_t StateOf(const void* query) {
  return __atomic_load_n(static_cast<const uint8_t*>(query) + kFlag, __ATOMIC_ACQUIRE);
}

void SetState(void* query, uint8_t state) {
  __atomic_store_n(static_cast<uint8_t*>(query) + kFlag, state, __ATOMIC_RELEASE);
}

}  // namespace raw
