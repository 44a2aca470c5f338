/*
 * Exchanges strings, records and query state with the plug-in purely by byte offset. The readers
 * copy values out of queries, strings and plain structures, and a structure obtained from
 * MarshalRecord goes back through FreeMarshaledRecord with the same record. In the other direction
 * SharedString and RecordBytes lay out memory the plug-in can read, and InitRecord and
 * ObjIDFromNode fill such records. The strings built here share one manager, and the records share
 * one operation table.
 */
#include "raw_query.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace raw {

namespace {

#if defined(__i386__)
#define RAW_THISCALL __attribute__((thiscall))
#else
#define RAW_THISCALL
#endif

using MarshalSlot = bool(RAW_THISCALL*)(void* self, void** out);
using FreeMarshaledSlot = bool(RAW_THISCALL*)(void* self, void* plain);

template <typename Fn>
Fn Slot(void* object, int index) {
  // The object's first word points to its table, so one copy fetches the table and the index picks
  // the function. The index is not checked.
  Fn const* table;
  std::memcpy(&table, object, sizeof table);
  return table[index];
}

// The header in front of a shared string's characters.
struct Header {
  // With 4-byte pointers the header takes 16 bytes and length lies 12 before the characters; with
  // 8-byte pointers it is padded to 24 and length lies 16 before them.
  void* manager;
  int32_t length;
  int32_t room;
  int32_t refs;
};

// The string manager's table: Allocate, Free, Reallocate, GetNilString, Clone. The
// plug-in calls Free when it drops the last reference to a string of this host.
class Manager {
 public:
  // Declaration order fixes the table slots, so a virtual added or moved here would shift what the
  // plug-in calls. The zeroed block has room for one extra character, which terminates the text: 5
  // characters take 12 bytes after the header.
  virtual Header* Allocate(int32_t chars) {
    auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + (chars + 1) * 2));
    if (h != nullptr) *h = {this, 0, chars, 1};
    return h;
  }
  virtual void Free(Header* h) { std::free(h); }
  virtual Header* Reallocate(Header* h, int32_t chars) {
    auto* grown = static_cast<Header*>(std::realloc(h, sizeof(Header) + (chars + 1) * 2));
    if (grown != nullptr) grown->room = chars;
    return grown;
  }
  virtual Header* GetNilString() { return &nil_.header; }
  virtual Manager* Clone() { return this; }

 private:
  // Part of the manager rather than a heap block, so it must never reach Free.
  struct Nil {
    Header header;
    char16_t terminator[2];
  } nil_{{this, 0, 0, -1}, {0, 0}};
};

Manager& TheManager() {
  static Manager manager;
  return manager;
}

// Record operations of this host's records: the plug-in only copies them, so asking one
// to marshal is refused.
bool RAW_THISCALL RefuseMarshal(void*, void** out) {
  if (out != nullptr) *out = nullptr;
  return false;
}
// Nothing to release, since RefuseMarshal never hands out a structure.
bool RAW_THISCALL AcceptFree(void*, void*) { return true; }
const void* const kRecordTable[] = {reinterpret_cast<const void*>(&RefuseMarshal),
                                    reinterpret_cast<const void*>(&AcceptFree),
                                    reinterpret_cast<const void*>(&RefuseMarshal)};

}  // namespace

int32_t Int32At(const void* base, int offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(base) + offset, sizeof v);
  return v;
}

uint64_t Int64At(const void* base, int offset) {
  uint64_t v;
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
  // The header: manager, length, room, references (padded to 8 bytes on x86-64).
  const int lengthAt = kI686 ? -12 : -16;
  const int32_t length = Int32At(chars, lengthAt);
  const int32_t room = Int32At(chars, lengthAt + 4);
  // A length equal to the room is valid; beyond it the header is not believed and the characters
  // are not read.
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
  // Acquire pairs with the release in SetState: whoever sees the new state also sees what was
  // written before it.
  return __atomic_load_n(static_cast<const uint8_t*>(query) + kFlag, __ATOMIC_ACQUIRE);
}

void SetState(void* query, uint8_t state) {
  __atomic_store_n(static_cast<uint8_t*>(query) + kFlag, state, __ATOMIC_RELEASE);
}

SharedString::SharedString(std::u16string_view text) {
  const auto length = static_cast<int32_t>(text.size());
  Header* h = TheManager().Allocate(length);
  std::memcpy(h + 1, text.data(), text.size() * 2);
  h->length = length;
  chars_ = reinterpret_cast<char16_t*>(h + 1);
}

SharedString::~SharedString() {
  Header* h = reinterpret_cast<Header*>(chars_) - 1;
  // If the plug-in still holds a reference, the block outlives this object and the last release
  // frees it.
  if (__atomic_sub_fetch(&h->refs, 1, __ATOMIC_ACQ_REL) == 0) TheManager().Free(h);
}

// Zeroed memory leaves each field that is not put as null or 0.
RecordBytes::RecordBytes(int bytes, std::initializer_list<int> tables) : memory_(std::calloc(1, bytes)) {
  for (int offset : tables) PutPointer(offset, kRecordTable);
}

RecordBytes::~RecordBytes() { std::free(memory_); }

void RecordBytes::Put32(int offset, uint32_t value) {
  std::memcpy(static_cast<char*>(memory_) + offset, &value, sizeof value);
}

void RecordBytes::Put64(int offset, uint64_t value) {
  std::memcpy(static_cast<char*>(memory_) + offset, &value, sizeof value);
}

void RecordBytes::PutPointer(int offset, const void* value) {
  std::memcpy(static_cast<char*>(memory_) + offset, &value, sizeof value);
}

RecordBytes InitRecord(const SharedString& path) {
  // table; data: first, end, room; path; inContainer, openExisting, passValue, silentMode, lastFlag.
  const int fname = kPointer * 4;
  // 28 bytes on i686 (16 + 4 + 8), 48 on x86-64. The path is stored without adding a reference, so
  // it must outlive the record's use.
  RecordBytes record(fname + kPointer + 8, {0});
  record.PutPointer(fname, path.chars());
  return record;
}

RecordBytes ObjIDFromNode(const void* plainNode) {
  RecordBytes record(kObjIDBytes, {0, 40, kObjIDParent});
  for (int part : {0, kObjectInfoParent}) {
    // Skips the table pointer's 8 bytes: the own part goes from 0 to 8, the parent from 32 to 56,
    // its type from 56 to 80.
    const int to = part == 0 ? 8 : kObjIDParent + 8;
    record.Put64(to, Int64At(plainNode, part));            // id
    record.Put64(to + 8, Int64At(plainNode, part + 8));    // root_id
    record.Put64(to + 16, Int64At(plainNode, part + 16));  // sub_id
    record.Put32(to + 24, static_cast<uint32_t>(Int32At(plainNode, part + 24)));  // type
  }
  return record;
}

}  // namespace raw
