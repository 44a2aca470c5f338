// The reference-counted UTF-16 string shared with the host across the module boundary.
//
// A WString is one pointer to its first character. In front of the characters sits a
// header: the string manager that owns the block, the length, the allocated length and
// the reference count (changed atomically). The manager is an object whose operations
// free and reallocate a block, so a string made in one module can be released in
// another. An empty string points at the manager's nil block, which is never freed.
// Writes copy the block first when it is shared (copy on write).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "abi/callconv.h"

namespace salvor {

struct WStringData;

// Operations on string blocks; slots are part of the binary interface.
class WStringManager {
 public:
  // A block with room for at least `chars` characters plus the terminator; length 0,
  // one reference. Returns null when out of memory.
  virtual WStringData* Allocate(int32_t chars) = 0;
  virtual void Free(WStringData* data) = 0;
  // Grows or shrinks an unshared block; returns null when out of memory (the old block
  // is then untouched).
  virtual WStringData* Reallocate(WStringData* data, int32_t chars) = 0;
  virtual WStringData* GetNilString() = 0;
  virtual WStringManager* Clone() = 0;

 protected:
  ~WStringManager() = default;
};

// The header in front of the characters.
struct WStringData {
  WStringManager* manager;
  int32_t length;       // characters, without the terminator
  int32_t allocLength;  // characters of room, without the terminator
  int32_t refs;         // < 0: locked or the nil block, never freed by a release

  char16_t* chars() { return reinterpret_cast<char16_t*>(this + 1); }
  const char16_t* chars() const { return reinterpret_cast<const char16_t*>(this + 1); }
  bool IsShared() const;
  bool IsNil() const { return __atomic_load_n(&refs, __ATOMIC_RELAXED) < 0; }
  void AddRef();
  void Release();  // frees the block through its manager at the last reference
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(WStringData) == 16);
static_assert(offsetof(WStringData, manager) == 0);
static_assert(offsetof(WStringData, length) == 4);
static_assert(offsetof(WStringData, allocLength) == 8);
static_assert(offsetof(WStringData, refs) == 12);
#endif

// The manager of this module (heap blocks of this module).
WStringManager* DefaultWStringManager();

class WString {
 public:
  WString() noexcept;
  WString(const char16_t* text);  // null gives an empty string
  WString(const char16_t* text, int32_t length);  // embedded zeros kept
  WString(std::u16string_view text);
  explicit WString(WStringManager* manager);
  WString(const WString& other) noexcept;
  WString(WString&& other) noexcept;
  ~WString();
  WString& operator=(const WString& other) noexcept;
  WString& operator=(WString&& other) noexcept;
  WString& operator=(std::u16string_view text);

  static WString FromUtf8(std::string_view utf8);
  std::string ToUtf8() const;

  const char16_t* c_str() const { return chars_; }
  std::u16string_view view() const { return {chars_, static_cast<size_t>(length())}; }
  operator std::u16string_view() const { return view(); }
  int32_t length() const { return data()->length; }
  bool empty() const { return length() == 0; }
  char16_t operator[](int32_t i) const { return chars_[i]; }

  WString& operator+=(std::u16string_view text);
  WString& operator+=(char16_t c);
  void clear();
  void SetAt(int32_t index, char16_t c);  // copies the block first when shared
  void Truncate(int32_t length);

  // Direct writing: a buffer of at least `minLength` characters of its own; ReleaseBuffer
  // sets the length (-1: up to the first zero character).
  char16_t* GetBuffer(int32_t minLength);
  void ReleaseBuffer(int32_t newLength = -1);

  int32_t Find(std::u16string_view what, int32_t start = 0) const;  // -1 when absent
  int32_t ReverseFind(char16_t c) const;                             // -1 when absent
  WString Left(int32_t count) const;
  WString Mid(int32_t first, int32_t count = -1) const;
  WString Right(int32_t count) const;

  // The binary form: the pointer to the first character, shared with the host.
  char16_t* raw() const { return chars_; }
  // Takes over one reference of a block made by any manager.
  static WString Attach(char16_t* chars);
  // Gives up this string's reference; the caller owns it (release with ReleaseRaw).
  char16_t* Detach();
  static void ReleaseRaw(char16_t* chars);
  WStringData* data() const { return reinterpret_cast<WStringData*>(chars_) - 1; }

  friend bool operator==(const WString& a, const WString& b) { return a.view() == b.view(); }
  friend bool operator==(const WString& a, std::u16string_view b) { return a.view() == b; }
  friend bool operator==(const WString& a, const char16_t* b) { return a.view() == std::u16string_view(b ? b : u""); }
  friend auto operator<=>(const WString& a, const WString& b) { return a.view() <=> b.view(); }

 private:
  void Assign(const char16_t* text, int32_t length);
  void PrepareWrite(int32_t minLength);  // unshares and grows; throws std::bad_alloc
  char16_t* chars_;
};

static_assert(sizeof(WString) == sizeof(void*));

WString operator+(const WString& a, std::u16string_view b);

}  // namespace salvor
