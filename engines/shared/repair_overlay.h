// Good copies laid over damaged places of a source: every image read of an engine goes
// through the overlay, so a file system opens through its own backup without its reader
// (libtsk, or one of our own) knowing, and the source itself is never written.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace salvor::engine {

class RepairOverlay {
 public:
  // Reads at `offset` return `bytes` there from now on; a later range over the same
  // place wins.
  void Lay(uint64_t offset, std::string bytes);
  // Takes back every range laid at or after `from` and before `to` (a repair that did
  // not make the file system open).
  void Lift(uint64_t from, uint64_t to);
  // Copies the laid bytes into `buffer`, which holds `length` bytes read at `offset`.
  void Apply(uint64_t offset, char* buffer, size_t length) const;
  bool empty() const;

 private:
  std::atomic<bool> laid_{false};  // a healthy source's reads pass without the lock
  mutable std::mutex lock_;
  std::map<uint64_t, std::string> ranges_;  // by start; never overlapping
};

}  // namespace salvor::engine
