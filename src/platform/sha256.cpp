/*
 * Turns a digest into text, two digits a byte with the high half first: 0xA5 gives "a5".
 */
#include "platform/sha256.h"

namespace salvor::os {

std::string HexDigest(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace salvor::os
