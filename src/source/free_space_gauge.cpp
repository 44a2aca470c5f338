/*
 * Estimates the free space before each save without asking the system every time. One measurement
 * is kept, and the sizes announced since are subtracted from it, under one lock.
 */
#include "source/free_space_gauge.h"

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/path.h"

namespace salvor {
namespace {

constexpr uint64_t kSaveReserve = 1048576;

std::u16string_view WithoutTrailingSeparators(std::u16string_view path) {
  while (!path.empty() && os::IsPathSeparator(path.back())) path.remove_suffix(1);
  return path;
}

}  // namespace

FreeSpaceGauge::FreeSpaceGauge(uint64_t reserve, Clock clock)
    : reserve_(reserve), clock_(clock != nullptr ? clock : &os::TickCount) {}

bool FreeSpaceGauge::Covers(std::u16string_view directory) const {
  const std::u16string_view folder = WithoutTrailingSeparators(directory);
  // A plain prefix is not enough: a reading at D:\out covers D:\out\a but not D:\output.
  if (folder.size() < readAt_.size() || folder.substr(0, readAt_.size()) != readAt_) return false;
  return folder.size() == readAt_.size() || os::IsPathSeparator(folder[readAt_.size()]);
}

std::optional<uint64_t> FreeSpaceGauge::BeforeSave(std::u16string_view directory, uint64_t size) {
  std::lock_guard hold(lock_);
  const uint32_t now = clock_();
  // With 10 MiB read, 6 spent and 1 in reserve, a 3 MiB save passes on the estimate; one byte more
  // forces a new measurement.
  const uint64_t left = known_ && spent_ < read_ ? read_ - spent_ : 0;
  // Unsigned and without wrap-around, whatever size the source claims.
  const bool mayNotFit = size > UINT64_MAX - reserve_ || left < size + reserve_;
  // The unsigned tick difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is
  // 32.
  if (!known_ || mayNotFit || static_cast<uint32_t>(now - readTick_) >= kMaxAgeMs || !Covers(directory)) {
    const os::Result<uint64_t> measured = os::FreeSpace(directory);
    known_ = measured.ok();
    if (!known_) return std::nullopt;
    readAt_ = WithoutTrailingSeparators(directory);
    readTick_ = now;
    read_ = *measured;
    spent_ = 0;
  }
  const uint64_t free = read_ - spent_;
  // Capped at read_, so the subtraction above cannot go below zero.
  spent_ = size > read_ - spent_ ? read_ : spent_ + size;
  return free;
}

FreeSpaceGauge& SaveFreeSpaceGauge() {
  static FreeSpaceGauge* gauge = new FreeSpaceGauge(kSaveReserve);  // saves may run during exit
  return *gauge;
}

}  // namespace salvor
