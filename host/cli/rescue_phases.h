// The phases of imaging a failing source, as rescue copiers run them, over a map that
// says what each area is: copying the untried areas in large blocks, first skipping
// ahead after a failed or slow block (the good parts come first, before the drive gets
// worse), then the skipped parts; trimming each failed block from both edges sector by
// sector up to the first bad one; scraping what lies between; then a few retry passes of
// the bad sectors. Each step reads what the map says is not done, so a run resumed from
// its map never reads a finished area again.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/fs_result.h"
#include "rescue_map.h"

namespace salvor::cli {

struct RescueOptions {
  uint32_t sectorSize = 512;
  uint32_t blockSize = 1 << 20;  // a multiple of the sector
  int retries = 1;
  bool reverse = false;
  // A block read taking longer marks a slow area: the first pass keeps it and skips ahead.
  std::chrono::milliseconds slowRead{2000};
};

struct RescueIo {
  using Clock = std::chrono::steady_clock;
  // Reads into a buffer of at least `size` bytes: the count (short where the device
  // failed part way), or the failure.
  std::function<os::Result<uint32_t>(uint64_t offset, uint8_t* buffer, uint32_t size)> read;
  std::function<os::Result<>(uint64_t offset, const uint8_t* data, uint32_t size)> write;
  // After every step: saves the map when it is due and shows the progress. False stops
  // the run (the map could not be written).
  std::function<bool(const RescueMap& map, Clock::time_point lastGoodRead)> step;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

enum class RescueEnd { Done, Stopped, WriteFailed, StepFailed };

struct RescueOutcome {
  RescueEnd end = RescueEnd::Done;
  os::FsError writeError;  // with WriteFailed
};

// Runs the phases from where the map stands until all are done or `stop` is set.
RescueOutcome RunRescue(RescueMap& map, const RescueOptions& options, RescueIo& io, const std::atomic<bool>& stop);

}  // namespace salvor::cli
