// A string manager that counts the blocks it owns. Both the test executable and the test
// module use it, so a test can see in which module a block is freed.
#pragma once
#include <atomic>
#include <cstddef>
#include <new>

#include "base/wstring.h"

namespace salvor::test {

class CountingWStringManager final : public WStringManager {
 public:
  CountingWStringManager() : nil_{{this, 0, 0, -1}, {0, 0}} {}

  WStringData* Allocate(int32_t chars) override {
    if (chars < 0) return nullptr;
    // new[]/delete[] rather than malloc/free: a block released by another allocator
    // is an alloc-dealloc mismatch the address sanitizer reports.
    auto* data = reinterpret_cast<WStringData*>(new (std::nothrow) unsigned char[Bytes(chars)]);
    if (data == nullptr) return nullptr;
    *data = WStringData{this, 0, chars, 1};
    data->chars()[0] = u'\0';
    live_.fetch_add(1);
    allocations_.fetch_add(1);
    return data;
  }

  void Free(WStringData* data) override {
    live_.fetch_sub(1);
    delete[] reinterpret_cast<unsigned char*>(data);
  }

  WStringData* Reallocate(WStringData* data, int32_t chars) override {
    WStringData* grown = Allocate(chars);
    if (grown == nullptr) return nullptr;
    const int32_t keep = data->length < chars ? data->length : chars;
    for (int32_t i = 0; i < keep; ++i) grown->chars()[i] = data->chars()[i];
    grown->chars()[keep] = u'\0';
    grown->length = keep;
    Free(data);
    return grown;
  }

  WStringData* GetNilString() override { return &nil_.header; }
  WStringManager* Clone() override { return this; }

  int live() const { return live_.load(); }
  int allocations() const { return allocations_.load(); }

 private:
  static size_t Bytes(int32_t chars) { return sizeof(WStringData) + (static_cast<size_t>(chars) + 1) * sizeof(char16_t); }

  struct {
    WStringData header;
    char16_t terminator[2];
  } nil_;
  std::atomic<int> live_{0};
  std::atomic<int> allocations_{0};
};

// A string whose block belongs to `manager`.
inline WString MakeStringWith(WStringManager* manager, std::u16string_view text) {
  WString s(manager);
  s += text;
  return s;
}

}  // namespace salvor::test
