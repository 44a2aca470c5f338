// Helpers of the record tests: plain strings made and read the way a host would.
#pragma once
#include <string>
#include <string_view>

#include "base/bstr.h"
#include "base/wstring.h"
#include "platform/bstr.h"

namespace salvor::test {

// The full text of a BSTR (embedded zeros included), as UTF-8 with zeros shown as "\0".
inline std::string Utf8OfBstr(BSTR b) {
  if (b == nullptr) return "<null>";
  return WString(b, static_cast<int32_t>(SysStringLen(b))).ToUtf8();
}

inline std::string U8(const WString& text) { return text.ToUtf8(); }

// A BSTR owned by a test, for plain structures built by hand.
class OwnedBstr {
 public:
  explicit OwnedBstr(std::u16string_view text) : b_(AllocBstr(text)) {}
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  ~OwnedBstr() { SysFreeString(b_); }
  BSTR get() const { return b_; }

 private:
  BSTR b_;
};

// A value up to 65535 in a string slot: a string-resource number, not an address.
inline BSTR ResourceNumber(uintptr_t id) { return reinterpret_cast<BSTR>(id); }

}  // namespace salvor::test
