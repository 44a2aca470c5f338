// The bytes of a source as the copies' finders read them, whatever reads the image.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace salvor::engine {

struct ImageBytes {
  uint64_t size = 0;
  // `length` bytes at `at`, or nothing when the image does not give them all.
  std::function<std::optional<std::string>(uint64_t at, uint64_t length)> read;
};

}  // namespace salvor::engine
