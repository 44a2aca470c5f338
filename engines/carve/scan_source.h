// Where the carving scan and the carvers read: the bytes of a source, through whatever
// reader the engine that opened it has.
#pragma once
#include <cstddef>
#include <cstdint>

namespace salvor::carve {

class ScanSource {
 public:
  virtual ~ScanSource() = default;
  virtual uint64_t size() const = 0;
  // All of [offset, offset + length), or false.
  virtual bool Read(uint64_t offset, void* out, size_t length) = 0;
};

}  // namespace salvor::carve
