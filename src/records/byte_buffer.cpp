/*
 * Keeps each ByteBuffer the sole owner of one malloc block, or of none when empty. Copies allocate
 * afresh, while moves hand the pointer over and leave the source empty. Release goes through
 * clear, which resets both members.
 */
#include "records/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace salvor {

ByteBuffer::ByteBuffer(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr || length == 0) return;
  // Checked before allocating, since the cast to int32_t below would turn 2147483648 negative.
  if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw std::bad_alloc();
  bytes_ = static_cast<uint8_t*>(std::malloc(length));
  if (bytes_ == nullptr) throw std::bad_alloc();
  std::memcpy(bytes_, bytes, length);
  length_ = static_cast<int32_t>(length);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), length_(std::exchange(other.length_, 0)) {}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  // The copy is complete before the old bytes go, so a failed allocation changes nothing.
  if (this != &other) *this = ByteBuffer(other);
  return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    clear();
    bytes_ = std::exchange(other.bytes_, nullptr);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { clear(); }

void ByteBuffer::clear() noexcept {
  std::free(bytes_);
  bytes_ = nullptr;
  length_ = 0;
}

bool operator==(const ByteBuffer& a, const ByteBuffer& b) { return std::ranges::equal(a.span(), b.span()); }

bool operator==(const ByteBuffer& a, const std::vector<uint8_t>& b) { return std::ranges::equal(a.span(), b); }

}  // namespace salvor
