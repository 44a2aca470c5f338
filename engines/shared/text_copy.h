// A text handed to a host's buffer, as the engines' exports that fill one do it.
#pragma once
#include <cstdint>
#include <string>

namespace salvor::engine {

// Copies `text` into `to`, zero-terminated and cut to `chars` characters with the zero
// (nothing when `to` is null or `chars` below 1); the full length in characters.
int32_t CopyText(const std::u16string& text, char16_t* to, int32_t chars);

}  // namespace salvor::engine
