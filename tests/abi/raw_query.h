// Reading what the plug-in hands over by byte offset, as a host built elsewhere does:
// the layout of the query object, of the reference-counted string and of BSTRs on the
// target (i686 Windows, the binary contract; x86-64 with its natural 64-bit layout),
// and calls into a record's table of operations (thiscall on i686, the record in ECX).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace raw {

inline constexpr bool kI686 = sizeof(void*) == 4;
inline constexpr int kPointer = sizeof(void*);

// Query object offsets.
inline constexpr int kName = kI686 ? 16 : 32;
inline constexpr int kType = kI686 ? 56 : 80;
inline constexpr int kFlag = kI686 ? 60 : 84;
inline constexpr int kRecord = kI686 ? 72 : 96;           // subclass data
inline constexpr int kGenerateRecord = kI686 ? 80 : 112;  // after generateType and generateRecord
inline constexpr uint8_t kDone = 5;

// Plain structures: a notice {description, code, type}; a node (mObjectInfo, then
// name, type, icon, list mode, count type).
inline constexpr int kNotifyCode = kPointer;
inline constexpr int kNotifyType = kPointer + 4;
inline constexpr int kObjectInfoParent = 32;
inline constexpr int kNodeName = kI686 ? 80 : 88;
inline constexpr int kNodeType = kNodeName + kPointer;
inline constexpr int kNodeListMode = kNodeType + 8;
inline constexpr int kNodeCountType = kNodeType + 12;

// An identifier record object: table, id, root_id, sub_id, type, tail; the table of its
// second form; the parent in the same form.
inline constexpr int kObjIDBytes = 88;
inline constexpr int kObjIDParent = 48;

int32_t Int32At(const void* base, int offset);
uint64_t Int64At(const void* base, int offset);
uint8_t ByteAt(const void* base, int offset);
const void* PointerAt(const void* base, int offset);

// The reference-counted string whose first character the query holds at `offset`:
// its length and room sit in the header in front of the characters.
std::u16string SharedStringAt(const void* base, int offset);
// A BSTR: the byte length sits 4 bytes before the characters.
std::u16string Bstr(const void* chars);

// Slot 0 (Marshal) and slot 1 (FreeMarshaled) of the record at `record`.
void* MarshalRecord(void* record);
void FreeMarshaledRecord(void* record, void* plain);

// The state byte, written the way the dispatcher reads it.
uint8_t StateOf(const void* query);
void SetState(void* query, uint8_t state);

// A reference-counted string of this host: a header (the host's string manager, length,
// room, references) in front of the characters. The plug-in shares it when it copies a
// record and releases it through the manager's table; the host keeps one reference.
class SharedString {
 public:
  explicit SharedString(std::u16string_view text);
  ~SharedString();
  SharedString(const SharedString&) = delete;
  SharedString& operator=(const SharedString&) = delete;
  char16_t* chars() const { return chars_; }

 private:
  char16_t* chars_;
};

// A record object for PostQuery, built byte by byte: `bytes` long, the given table at
// each of `tables` offsets.
class RecordBytes {
 public:
  RecordBytes(int bytes, std::initializer_list<int> tables);
  RecordBytes(RecordBytes&& other) noexcept : memory_(other.memory_) { other.memory_ = nullptr; }
  RecordBytes(const RecordBytes&) = delete;
  RecordBytes& operator=(const RecordBytes&) = delete;
  ~RecordBytes();
  void Put32(int offset, uint32_t value);
  void Put64(int offset, uint64_t value);
  void PutPointer(int offset, const void* value);
  void* get() const { return memory_; }

 private:
  void* memory_;
};

// The request that opens a source: table, data (three null pointers), the path, five flags.
RecordBytes InitRecord(const SharedString& path);
// An identifier record from the own and parent words of a node's plain description.
RecordBytes ObjIDFromNode(const void* plainNode);

}  // namespace raw
