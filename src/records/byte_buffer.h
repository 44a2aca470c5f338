// A record's byte buffer as hosts lay it out: a pointer and a signed 32-bit length, the
// buffer holding exactly that many bytes (include/salvor/records.h). It owns its bytes:
// a copy duplicates them, destruction frees them. A buffer a host built is only read
// (copied from); a negative length or a null pointer reads as empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace salvor {

class ByteBuffer {
 public:
  ByteBuffer() noexcept = default;
  // Throws std::bad_alloc, also for more bytes than a 32-bit length can count.
  ByteBuffer(const uint8_t* bytes, size_t length);
  ByteBuffer(std::span<const uint8_t> bytes) : ByteBuffer(bytes.data(), bytes.size()) {}
  ByteBuffer(const std::vector<uint8_t>& bytes) : ByteBuffer(bytes.data(), bytes.size()) {}
  ByteBuffer(std::initializer_list<uint8_t> bytes) : ByteBuffer(bytes.begin(), bytes.size()) {}
  ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.data(), other.size()) {}
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(const ByteBuffer& other);
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ~ByteBuffer();

  const uint8_t* data() const { return size() == 0 ? nullptr : bytes_; }
  uint8_t* data() { return size() == 0 ? nullptr : bytes_; }
  size_t size() const { return (bytes_ == nullptr || length_ <= 0) ? 0 : static_cast<size_t>(length_); }
  bool empty() const { return size() == 0; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size(); }
  uint8_t operator[](size_t i) const { return bytes_[i]; }
  uint8_t& operator[](size_t i) { return bytes_[i]; }
  std::span<const uint8_t> span() const { return {data(), size()}; }
  std::vector<uint8_t> ToVector() const { return {begin(), end()}; }
  void clear() noexcept;

  friend bool operator==(const ByteBuffer& a, const ByteBuffer& b);
  friend bool operator==(const ByteBuffer& a, const std::vector<uint8_t>& b);

 private:
  uint8_t* bytes_ = nullptr;
  int32_t length_ = 0;
};

}  // namespace salvor
