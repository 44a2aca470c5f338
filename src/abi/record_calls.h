// How a host calls the operations of a record it holds only by address: the record
// starts with a pointer to its table of operations; slot 0 is Marshal, 1 FreeMarshaled,
// 2 Unmarshal. Table entries use the member-call convention of the target (thiscall on
// i686: the record in ECX, the callee removes the arguments).
#pragma once
#include <cstdint>

#if defined(__i386__)
#define SALVOR_THISCALL __attribute__((thiscall))
#else
#define SALVOR_THISCALL
#endif

namespace salvor::abi {

enum RecordSlot : int {
  kSlotMarshal = 0,
  kSlotFreeMarshaled = 1,
  kSlotUnmarshal = 2,
  // Identifiers only.
  kSlotEquals = 3,
  kSlotLess = 4,
  kSlotEqualsWithParent = 6,
  kSlotLessWithParent = 7,
};

template <typename Fn>
Fn RecordOperation(const void* record, int slot) {
  return (*static_cast<Fn const* const*>(record))[slot];
}

template <typename M>
bool CallMarshal(void* record, M** out) {
  using Fn = bool(SALVOR_THISCALL*)(void*, M**);
  return RecordOperation<Fn>(record, kSlotMarshal)(record, out);
}

template <typename M>
bool CallFreeMarshaled(void* record, M* plain) {
  using Fn = bool(SALVOR_THISCALL*)(void*, M*);
  return RecordOperation<Fn>(record, kSlotFreeMarshaled)(record, plain);
}

template <typename M>
bool CallUnmarshal(void* record, const M* plain) {
  using Fn = bool(SALVOR_THISCALL*)(void*, const M*);
  return RecordOperation<Fn>(record, kSlotUnmarshal)(record, plain);
}

// Equals, Less, EqualsWithParent, LessWithParent of an identifier record.
inline bool CallCompare(const void* record, int slot, const void* other) {
  using Fn = bool(SALVOR_THISCALL*)(const void*, const void*);
  return RecordOperation<Fn>(record, slot)(record, other);
}

}  // namespace salvor::abi
