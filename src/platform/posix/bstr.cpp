// BSTR of our own with the system's layout: [uint32 byte length][characters][0].
#include "platform/bstr.h"

#include <cstdlib>
#include <cstring>

namespace salvor {

BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
  // Keeps prefix, characters and terminator within 0x7FFFFFFF bytes, at most 1073741820
  // characters, so the byte count also fits the 32-bit prefix.
  if (length > (0x7FFFFFFFu - sizeof(uint32_t) - sizeof(char16_t)) / sizeof(char16_t)) return nullptr;
  const size_t bytes = size_t{length} * sizeof(char16_t);
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(char16_t)));
  if (block == nullptr) return nullptr;
  const uint32_t prefix = static_cast<uint32_t>(bytes);
  std::memcpy(block, &prefix, sizeof prefix);
  auto* chars = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
  // With null text the characters stay uninitialised for the caller to fill; only the prefix and
  // terminator are set.
  if (text != nullptr) std::memcpy(chars, text, bytes);
  chars[length] = u'\0';
  return chars;
}

void SysFreeString(BSTR b) {
  // The pointer handed out lies four bytes into the malloc block.
  if (b != nullptr) std::free(reinterpret_cast<unsigned char*>(b) - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR b) {
  if (b == nullptr) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(b) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(char16_t);
}

}  // namespace salvor
