/*
 * Hashes a file on a worker thread while a writer fills it. The writer raises `written_` and
 * signals `changed_`; Run wakes, reads up to that mark with pread and feeds the bytes in order to
 * `hash_`. `lock_` guards the mark and the flags while the thread runs, and the hash belongs to
 * the worker until Finish has joined it.
 */
#include "trailing_hash.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace salvor::tsk {
namespace {

// A step that stays in the processor's cache between the read and the hash.
constexpr uint64_t kReadStep = 1u << 20;

}  // namespace

// The thread starts in the initialiser list, so `thread_` must stay the last member: Run uses the
// lock, the flags and the hash at once.
TrailingHash::TrailingHash(int fd) : fd_(fd), thread_([this] { Run(); }) {}

TrailingHash::~TrailingHash() { Stop(); }

void TrailingHash::Stop() {
  {
    std::lock_guard hold(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TrailingHash::WrittenTo(uint64_t offset) {
  {
    std::lock_guard hold(lock_);
    written_ = std::max(written_, offset);
  }
  changed_.notify_one();
}

std::optional<os::Sha256Digest> TrailingHash::Finish(uint64_t size) {
  {
    std::lock_guard hold(lock_);
    // Set outright, not raised with max as in WrittenTo: a size below what is already hashed must
    // show as a mismatch in Run.
    written_ = size;
    finished_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
  if (failed_) return std::nullopt;
  return hash_.Finish();
}

void TrailingHash::Run() {
  const std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kReadStep);
  uint64_t hashed = 0;
  for (;;) {
    uint64_t until;
    {
      std::unique_lock hold(lock_);
      changed_.wait(hold, [&] { return stopping_ || written_ > hashed || finished_; });
      if (stopping_) return;
      if (finished_ && hashed >= written_) {
        // A file shorter than it was said to be is not the file that was hashed.
        if (hashed != written_) failed_ = true;
        return;
      }
      until = written_;
    }
    while (hashed < until) {
      const size_t want = static_cast<size_t>(std::min(until - hashed, kReadStep));
      const ssize_t n = pread(fd_, buffer.get(), want, static_cast<off_t>(hashed));
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes means the file ends before the mark the writer gave, which fails the hash just
      // as a read error does.
      if (n <= 0 || !hash_.Update(buffer.get(), static_cast<size_t>(n))) {
        std::lock_guard hold(lock_);
        failed_ = true;
        return;
      }
      hashed += static_cast<uint64_t>(n);
    }
  }
}

}  // namespace salvor::tsk
