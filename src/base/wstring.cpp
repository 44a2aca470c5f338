/*
 * Implements the copy-on-write string and the heap manager behind it. Copying a WString shares its
 * block and adds a reference; the writing methods go through PrepareWrite, which gives the string
 * a block of its own with enough room, or build a fresh block in Assign. A block is freed by the
 * manager named in its header, at the last Release. Empty strings normally share a nil block whose
 * negative count makes AddRef and Release do nothing, so chars_ is not null and data() can step
 * back to a header.
 */
#include "base/wstring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/utf8.h"

namespace salvor {
namespace {

// Keeps the whole block, header and terminator included, within a signed 32-bit byte count. With a
// 16-byte header this is 1073741814 characters, or 2147483646 bytes.
constexpr int32_t kMaxChars = (0x7FFFFFFF - static_cast<int32_t>(sizeof(WStringData))) / 2 - 1;

size_t BlockBytes(int32_t chars) {
  return sizeof(WStringData) + (static_cast<size_t>(chars) + 1) * sizeof(char16_t);
}

// The nil block: length 0, never freed (negative count), one per module.
struct NilBlock {
  WStringData header;
  char16_t terminator[2];
};

class HeapWStringManager final : public WStringManager {
 public:
  HeapWStringManager() : nil_{{this, 0, 0, -1}, {0, 0}} {}

  WStringData* Allocate(int32_t chars) override {
    if (chars < 0 || chars > kMaxChars) return nullptr;
    auto* data = static_cast<WStringData*>(std::malloc(BlockBytes(chars)));
    if (data == nullptr) return nullptr;
    data->manager = this;
    data->length = 0;
    data->allocLength = chars;
    data->refs = 1;
    data->chars()[0] = u'\0';
    return data;
  }

  void Free(WStringData* data) override { std::free(data); }

  WStringData* Reallocate(WStringData* data, int32_t chars) override {
    if (chars < 0 || chars > kMaxChars) return nullptr;
    auto* grown = static_cast<WStringData*>(std::realloc(data, BlockBytes(chars)));
    // A failed realloc leaves the old block valid, so the caller still owns it.
    if (grown == nullptr) return nullptr;
    // realloc carries over manager, length and count along with the text, so only the room
    // changes. The block may move, so the caller must take the new pointer.
    grown->allocLength = chars;
    return grown;
  }

  WStringData* GetNilString() override { return &nil_.header; }
  WStringManager* Clone() override { return this; }

 private:
  NilBlock nil_;
};

// Allocates a block for `chars` characters through `manager`, or throws.
WStringData* AllocateOrThrow(WStringManager* manager, int32_t chars) {
  WStringData* data = manager->Allocate(chars);
  if (data == nullptr) throw std::bad_alloc();
  return data;
}

int32_t CheckedLength(size_t length) {
  if (length > static_cast<size_t>(kMaxChars)) throw std::bad_alloc();
  return static_cast<int32_t>(length);
}

}  // namespace

WStringManager* DefaultWStringManager() {
  // Built on first use, so a WString with static storage can be constructed whatever the order of
  // initialisation between source files.
  static HeapWStringManager manager;
  return &manager;
}

// The acquire pairs with the release in Release: once this sees a count of 1, the former holders
// are done with the block and it may be written in place.
bool WStringData::IsShared() const { return __atomic_load_n(&refs, __ATOMIC_ACQUIRE) > 1; }

// The sign test reads the count atomically too: other threads change it meanwhile.
void WStringData::AddRef() {
  // Relaxed is enough for the increment, since the caller already holds a reference that keeps the
  // block alive.
  if (__atomic_load_n(&refs, __ATOMIC_RELAXED) >= 0) __atomic_add_fetch(&refs, 1, __ATOMIC_RELAXED);
}

void WStringData::Release() {
  if (__atomic_load_n(&refs, __ATOMIC_RELAXED) < 0) return;
  // Acquire-release ordering makes the other threads' use of the block happen before the last
  // holder frees it.
  if (__atomic_sub_fetch(&refs, 1, __ATOMIC_ACQ_REL) == 0) manager->Free(this);
}

WString::WString() noexcept : chars_(DefaultWStringManager()->GetNilString()->chars()) {}

// The string starts at the given manager's nil block, and PrepareWrite later allocates through the
// manager found there.
WString::WString(WStringManager* manager) : chars_(manager->GetNilString()->chars()) {}

WString::WString(const char16_t* text) : WString() {
  if (text != nullptr) Assign(text, CheckedLength(std::char_traits<char16_t>::length(text)));
}

WString::WString(const char16_t* text, int32_t length) : WString() {
  if (text != nullptr && length > 0) Assign(text, length);
}

WString::WString(std::u16string_view text) : WString() { Assign(text.data(), CheckedLength(text.size())); }

WString::WString(const WString& other) noexcept : chars_(other.chars_) { data()->AddRef(); }

WString::WString(WString&& other) noexcept : chars_(other.chars_) {
  // The source gets the nil block and stays a valid empty string, so its destructor has nothing to
  // free.
  other.chars_ = DefaultWStringManager()->GetNilString()->chars();
}

WString::~WString() { data()->Release(); }

WString& WString::operator=(const WString& other) noexcept {
  if (chars_ != other.chars_) {
    // The new reference is taken before the old one is dropped. Strings that already share a block
    // skip both steps.
    other.data()->AddRef();
    data()->Release();
    chars_ = other.chars_;
  }
  return *this;
}

WString& WString::operator=(WString&& other) noexcept {
  if (this != &other) {
    data()->Release();
    chars_ = other.chars_;
    other.chars_ = DefaultWStringManager()->GetNilString()->chars();
  }
  return *this;
}

WString& WString::operator=(std::u16string_view text) {
  // Copied first, so `text` may view this very string, and a failed allocation leaves the old
  // value in place.
  WString copy(text);
  *this = std::move(copy);
  return *this;
}

void WString::Assign(const char16_t* text, int32_t length) {
  if (length <= 0) {
    clear();
    return;
  }
  // The fresh block is filled before the old one is released, so `text` may point into the old
  // block and a throw changes nothing. It comes from this module's manager, whoever made the old
  // block.
  WStringData* fresh = AllocateOrThrow(DefaultWStringManager(), length);
  std::memcpy(fresh->chars(), text, static_cast<size_t>(length) * sizeof(char16_t));
  fresh->chars()[length] = u'\0';
  fresh->length = length;
  data()->Release();
  chars_ = fresh->chars();
}

WString WString::FromUtf8(std::string_view utf8) { return WString(std::u16string_view(Utf8ToUtf16(utf8))); }

std::string WString::ToUtf8() const { return Utf16ToUtf8(view()); }

void WString::clear() {
  WStringData* old = data();
  // The nil block is fetched before Release, which may free `old` and with it the manager pointer.
  // The string thus stays with its manager.
  chars_ = old->manager->GetNilString()->chars();
  old->Release();
}

// Afterwards the block is unshared and holds at least minLength characters, with text and length
// unchanged; the caller sets the new length and terminator. Pointers obtained earlier may be
// stale. On a throw the string is as it was.
void WString::PrepareWrite(int32_t minLength) {
  WStringData* old = data();
  const int32_t length = old->length;
  const int32_t wanted = std::max(minLength, length);
  if (old->IsNil() || old->IsShared()) {
    // Copy on write: a block of our own, made by the same manager.
    WStringData* fresh = AllocateOrThrow(old->manager->Clone(), wanted);
    std::memcpy(fresh->chars(), old->chars(), (static_cast<size_t>(length) + 1) * sizeof(char16_t));
    fresh->length = length;
    chars_ = fresh->chars();
    old->Release();
  } else if (old->allocLength < wanted) {
    // Grow geometrically so repeated appends stay linear.
    int32_t room = wanted;
    // The bound keeps the doubling from overflowing int32_t. A full block of 10 that needs 11
    // grows to 20.
    if (old->allocLength < kMaxChars / 2) room = std::max(wanted, old->allocLength * 2);
    WStringData* grown = old->manager->Reallocate(old, room);
    if (grown == nullptr) throw std::bad_alloc();
    chars_ = grown->chars();
  }
}

WString& WString::operator+=(std::u16string_view text) {
  if (text.empty()) return *this;
  const char16_t* base = chars_;
  // PrepareWrite may move or free the block that `text` points into, so such text is copied first.
  // The copy lies outside the block, so the recursion goes one level deep.
  if (text.data() >= base && text.data() <= base + data()->allocLength) {
    const std::u16string copy(text);  // appending a part of ourselves
    return *this += std::u16string_view(copy);
  }
  const int32_t length = this->length();
  const int32_t total = CheckedLength(static_cast<size_t>(length) + text.size());
  PrepareWrite(total);
  std::memcpy(chars_ + length, text.data(), text.size() * sizeof(char16_t));
  chars_[total] = u'\0';
  data()->length = total;
  return *this;
}

WString& WString::operator+=(char16_t c) { return *this += std::u16string_view(&c, 1); }

void WString::SetAt(int32_t index, char16_t c) {
  if (index < 0 || index >= length()) return;
  // Needed even though the length stays the same: it unshares the block, so other holders don't
  // see the change.
  PrepareWrite(length());
  chars_[index] = c;
}

void WString::Truncate(int32_t newLength) {
  if (newLength < 0 || newLength >= length()) return;
  if (newLength == 0) {
    clear();
    return;
  }
  PrepareWrite(newLength);
  chars_[newLength] = u'\0';
  data()->length = newLength;
}

char16_t* WString::GetBuffer(int32_t minLength) {
  // Even a request for 0 characters replaces a nil or shared block, so the caller never writes
  // into one.
  PrepareWrite(std::max(minLength, 0));
  return chars_;
}

void WString::ReleaseBuffer(int32_t newLength) {
  WStringData* d = data();
  if (d->IsNil()) return;
  if (newLength < 0) {
    // The search stops at the allocated room, so a buffer filled without a zero character is taken
    // whole.
    newLength = 0;
    while (newLength < d->allocLength && chars_[newLength] != u'\0') ++newLength;
  }
  newLength = std::min(newLength, d->allocLength);
  d->length = newLength;
  chars_[newLength] = u'\0';
}

int32_t WString::Find(std::u16string_view what, int32_t start) const {
  // A start equal to the length is allowed; an empty `what` is then found there.
  if (start < 0 || start > length()) return -1;
  const size_t at = view().find(what, static_cast<size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

int32_t WString::ReverseFind(char16_t c) const {
  const size_t at = view().rfind(c);
  return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

WString WString::Left(int32_t count) const { return Mid(0, count); }

WString WString::Mid(int32_t first, int32_t count) const {
  const int32_t length = this->length();
  first = std::clamp(first, 0, length);
  // Comparing with length - first avoids the overflow that first + count could cause. With length
  // 5, Mid(3, 10) gives 2 characters.
  if (count < 0 || count > length - first) count = length - first;
  // The whole string is returned as another reference to the same block, without copying
  // characters.
  if (first == 0 && count == length) return *this;
  return WString(view().substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

WString WString::Right(int32_t count) const {
  const int32_t length = this->length();
  count = std::clamp(count, 0, length);
  return Mid(length - count, count);
}

WString WString::Attach(char16_t* chars) {
  WString s;
  // No reference is added, as the caller's passes to `s`. The nil block replaced here needs no
  // release.
  if (chars != nullptr) s.chars_ = chars;
  return s;
}

char16_t* WString::Detach() {
  char16_t* raw = chars_;
  chars_ = DefaultWStringManager()->GetNilString()->chars();
  return raw;
}

void WString::ReleaseRaw(char16_t* chars) {
  if (chars != nullptr) (reinterpret_cast<WStringData*>(chars) - 1)->Release();
}

WString operator+(const WString& a, std::u16string_view b) {
  WString result(a);
  result += b;
  return result;
}

}  // namespace salvor
