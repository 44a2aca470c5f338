// Reading what the plug-in hands over by byte offset, as a host built elsewhere does:
// the i686 layout of the query object, of the reference-counted string and of BSTRs,
// and calls into a record's table of operations (thiscall, the record in ECX).
#pragma once
#include <cstdint>
#include <string>

namespace raw {

// Query object offsets.
inline constexpr int kName = 16;
inline constexpr int kType = 56;
inline constexpr int kFlag = 60;
inline constexpr int kRecord = 72;          // subclass data
inline constexpr int kGenerateRecord = 80;  // after generateType and generateRecord
inline constexpr uint8_t kDone = 5;

int32_t Int32At(const void* base, int offset);
uint8_t ByteAt(const void* base, int offset);
const void* PointerAt(const void* base, int offset);

// The reference-counted string whose first character the query holds at `offset`:
// its length sits 12 bytes before the characters, its room 8 bytes before.
std::u16string SharedStringAt(const void* base, int offset);
// A BSTR: the byte length sits 4 bytes before the characters.
std::u16string Bstr(const void* chars);

// Slot 0 (Marshal) and slot 1 (FreeMarshaled) of the record at `record`.
void* MarshalRecord(void* record);
void FreeMarshaledRecord(void* record, void* plain);

// The state byte, written the way the dispatcher reads it.
uint8_t StateOf(const void* query);
void SetState(void* query, uint8_t state);

}  // namespace raw
