/*
 * Keeps replacement bytes in a map keyed by start offset and copies them over a buffer after it
 * was read. Laying cuts older ranges around the new one, so ranges never overlap and a read needs
 * one ordered walk. The mutex guards the map, while an atomic flag lets reads skip it as long as
 * nothing is laid.
 */
#include "shared/repair_overlay.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace salvor::engine {

void RepairOverlay::Lay(uint64_t offset, std::string bytes) {
  if (bytes.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  const uint64_t end = offset + bytes.size();
  // Bytes of older ranges outside the new one stay; what it covers is replaced.
  std::map<uint64_t, std::string> kept;
  for (auto it = ranges_.begin(); it != ranges_.end();) {
    const uint64_t start = it->first, stop = start + it->second.size();
    if (stop <= offset || start >= end) {
      ++it;
      continue;
    }
    // Laying 100-149 over an old 50-199 keeps 50-99 and 150-199 as ranges of their own.
    if (start < offset) kept[start] = it->second.substr(0, offset - start);
    if (stop > end) kept[end] = it->second.substr(end - start);
    it = ranges_.erase(it);
  }
  ranges_.merge(kept);
  ranges_[offset] = std::move(bytes);
  laid_ = true;
}

void RepairOverlay::Lift(uint64_t from, uint64_t to) {
  std::lock_guard<std::mutex> hold(lock_);
  // Goes by start alone, and does not bring back what a Lay replaced; `from` must not exceed `to`.
  ranges_.erase(ranges_.lower_bound(from), ranges_.lower_bound(to));
  laid_ = !ranges_.empty();
}

void RepairOverlay::Apply(uint64_t offset, char* buffer, size_t length) const {
  if (!laid_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(lock_);
  if (ranges_.empty() || length == 0) return;
  const uint64_t end = offset + length;
  auto it = ranges_.upper_bound(offset);
  // The range before may reach into this read; one step back is enough because ranges never
  // overlap.
  if (it != ranges_.begin()) --it;
  for (; it != ranges_.end() && it->first < end; ++it) {
    const uint64_t start = std::max(offset, it->first);
    const uint64_t stop = std::min(end, it->first + it->second.size());
    if (start >= stop) continue;
    std::memcpy(buffer + (start - offset), it->second.data() + (start - it->first), stop - start);
  }
}

bool RepairOverlay::empty() const { return !laid_.load(std::memory_order_acquire); }

}  // namespace salvor::engine
