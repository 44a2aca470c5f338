#include "two_piece_input.h"

namespace salvor::carve {

TwoPieceInput::TwoPieceInput(ScanSource& image, uint64_t start, uint64_t split, uint64_t gap, uint64_t limit,
                             const uint8_t* cancel)
    : CarveInput(limit),
      split_(split),
      first_(image, start, split, cancel),
      second_(image, start + split + gap, limit - split, cancel) {}

bool TwoPieceInput::ReadWithin(uint64_t offset, void* out, size_t length) {
  bytesRead_ += length;
  auto* bytes = static_cast<uint8_t*>(out);
  if (offset < split_) {
    const size_t head = static_cast<size_t>(std::min<uint64_t>(length, split_ - offset));
    if (!first_.Read(offset, bytes, head)) return false;
    if (head == length) return true;
    bytes += head;
    length -= head;
    offset = split_;
  }
  return second_.Read(offset - split_, bytes, length);
}

}  // namespace salvor::carve
