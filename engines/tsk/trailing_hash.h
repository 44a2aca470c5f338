// The SHA-256 of a file while it is being written out of order of the bytes' passing
// through memory (the kernel's copy of an image's runs): a thread of its own reads the
// written part back from the page cache the copy has just filled, a little behind the
// copy, so that the hash costs the save no time of its own. Holes read back as the zeros
// they are.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/sha256.h"

namespace salvor::tsk {

class TrailingHash {
 public:
  // `fd` must be open for reading and stay open until Finish or the destructor.
  explicit TrailingHash(int fd);
  // Stops the thread; the hash is lost.
  ~TrailingHash();
  TrailingHash(const TrailingHash&) = delete;
  TrailingHash& operator=(const TrailingHash&) = delete;

  // The first `offset` bytes of the file are written.
  void WrittenTo(uint64_t offset);
  // The file is written, `size` bytes in all: the digest of them, once read; nullopt when
  // a read or the hash failed.
  [[nodiscard]] std::optional<os::Sha256Digest> Finish(uint64_t size);

 private:
  void Run();
  // Stop the thread, and wait for it to end.
  void Stop();

  const int fd_;
  std::mutex lock_;
  std::condition_variable changed_;
  uint64_t written_ = 0;  // what the writer said
  bool finished_ = false;  // `written_` is the size
  bool stopping_ = false;
  bool failed_ = false;
  os::Sha256 hash_;
  std::thread thread_;
};

}  // namespace salvor::tsk
