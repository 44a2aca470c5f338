#include "rescue_phases.h"

#include <algorithm>

#include "platform/rescue_io.h"

namespace salvor::cli {
namespace {

constexpr uint64_t kFirstSkip = 64 * 1024;
constexpr uint64_t kLargestSkip = uint64_t{1} << 30;

class Rescue {
 public:
  Rescue(RescueMap& map, const RescueOptions& options, RescueIo& io, const std::atomic<bool>& stop)
      : map_(map), options_(options), io_(io), stop_(stop), buffer_(os::AllocateAligned(options.blockSize)),
        lastGood_(io.now()) {}

  RescueOutcome Run() {
    const RescuePhase resumed = map_.phase;
    const int resumedPass = map_.pass;
    // A copying pass stopped part way goes on from where it stood; the pass without
    // skipping then covers whatever lies before that too.
    const bool resumeFirst = resumed == RescuePhase::Copying && resumedPass == 1;
    const bool resumeSecond = resumed == RescuePhase::Copying && resumedPass == 2;
    if (resumeFirst && !Copy(true, true)) return outcome_;
    if (!Copy(false, resumeSecond)) return outcome_;
    if (resumeSecond && !Copy(false, false)) return outcome_;
    if (!ForEachArea(AreaStatus::NotTrimmed, RescuePhase::Trimming, 1, &Rescue::Trim)) return outcome_;
    if (!ForEachArea(AreaStatus::NotScraped, RescuePhase::Scraping, 1, &Rescue::Scrape)) return outcome_;
    // A run stopped in a retry pass goes on with that pass; any other does all of them.
    const int firstRetry = resumed == RescuePhase::Retrying ? resumedPass : 1;
    for (int pass = firstRetry; pass <= options_.retries; ++pass)
      if (!ForEachArea(AreaStatus::BadSector, RescuePhase::Retrying, pass, &Rescue::Scrape)) return outcome_;
    map_.phase = RescuePhase::Finished;
    map_.pass = 1;
    map_.position = 0;
    return outcome_;
  }

 private:
  struct ReadResult {
    uint64_t good;  // bytes from the start, read and written
    bool slow;
  };

  // Reads [offset, offset + size), writes what came and marks it finished. False when
  // the image could not be written.
  bool Read(uint64_t offset, uint32_t size, ReadResult* result) {
    map_.position = offset;
    const RescueIo::Clock::time_point began = io_.now();
    const os::Result<uint32_t> got = io_.read(offset, buffer_.get(), size);
    const RescueIo::Clock::time_point ended = io_.now();
    uint64_t good = got.ok() ? std::min<uint64_t>(*got, size) : 0;
    // A part read stops at a sector boundary: the sector it broke off in is not known good.
    if (good < size) good -= good % options_.sectorSize;
    result->good = good;
    result->slow = ended - began > options_.slowRead;
    if (good == 0) return true;
    if (os::Result<> written = io_.write(offset, buffer_.get(), static_cast<uint32_t>(good)); !written) {
      outcome_.end = RescueEnd::WriteFailed;
      outcome_.writeError = written.error();
      return false;
    }
    map_.Set(offset, good, AreaStatus::Finished);
    lastGood_ = ended;
    return true;
  }

  // False when the run is to end now.
  bool Step() {
    if (stop_.load()) {
      outcome_.end = RescueEnd::Stopped;
      return false;
    }
    if (!io_.step(map_, lastGood_)) {
      outcome_.end = RescueEnd::StepFailed;
      return false;
    }
    return true;
  }

  uint64_t LargestSkip() const {
    uint64_t largest = std::min(kLargestSkip, map_.Size() / 100);
    largest -= largest % options_.sectorSize;
    return std::max(largest, kFirstSkip);
  }

  // One copying pass over the untried areas, in blocks; `skipping` jumps ahead after a
  // failed or slow block, further after each one in a row.
  bool Copy(bool skipping, bool resuming) {
    if (!map_.NextArea(0, AreaStatus::NotTried)) return true;
    uint64_t pos = resuming ? map_.position : (options_.reverse ? map_.Size() : 0);
    if (options_.reverse && resuming && pos == 0) pos = map_.Size();
    map_.phase = RescuePhase::Copying;
    map_.pass = skipping ? 1 : 2;
    uint64_t skip = 0;
    const uint64_t block = options_.blockSize;
    while (true) {
      uint64_t start = 0, chunk = 0;
      if (!options_.reverse) {
        const auto area = map_.NextArea(pos, AreaStatus::NotTried);
        if (!area) break;
        start = area->first;
        chunk = std::min(block - start % block, area->second);
      } else {
        const auto area = map_.PreviousArea(pos, AreaStatus::NotTried);
        if (!area) break;
        const uint64_t end = area->first + area->second;
        chunk = std::min(end % block == 0 ? block : end % block, area->second);
        start = end - chunk;
      }
      ReadResult read{};
      if (!Read(start, static_cast<uint32_t>(chunk), &read)) return false;
      if (read.good < chunk) {
        map_.Set(start + read.good, chunk - read.good, AreaStatus::NotTrimmed);
        // A device that answers part of a block names the sector it stopped at (as does a
        // failed block of one sector): trying that one again while trimming would only be
        // one more hit on a bad spot.
        if (read.good > 0 || chunk <= options_.sectorSize) map_.Set(start + read.good, options_.sectorSize, AreaStatus::BadSector);
      }
      const bool trouble = read.good < chunk || read.slow;
      skip = !trouble ? 0 : skip == 0 ? kFirstSkip : std::min(skip * 2, LargestSkip());
      const uint64_t jump = skipping ? skip : 0;
      if (!options_.reverse)
        pos = start + chunk + jump;
      else
        pos = start > jump ? start - jump : 0;
      if (!Step()) return false;
      if ((!options_.reverse && pos >= map_.Size()) || (options_.reverse && pos == 0)) break;
    }
    return true;
  }

  // Runs `work` on each area of `status`, in the run's direction, as phase `phase`. Only
  // a retry pass resumes at the position: its sectors keep their status when they fail
  // again, where the other phases change the status of all they read.
  bool ForEachArea(AreaStatus status, RescuePhase phase, int pass,
                   bool (Rescue::*work)(uint64_t start, uint64_t size, AreaStatus status)) {
    if (!map_.NextArea(0, status)) return true;
    const bool resuming = phase == RescuePhase::Retrying && map_.phase == phase && map_.pass == pass;
    uint64_t pos = resuming ? map_.position : (options_.reverse ? map_.Size() : 0);
    map_.phase = phase;
    map_.pass = pass;
    while (true) {
      const auto area = options_.reverse ? map_.PreviousArea(pos, status) : map_.NextArea(pos, status);
      if (!area) return true;
      if (!(this->*work)(area->first, area->second, status)) return false;
      pos = options_.reverse ? area->first : area->first + area->second;
    }
  }

  uint32_t SectorAt(uint64_t offset, uint64_t end) const {
    return static_cast<uint32_t>(std::min<uint64_t>(options_.sectorSize, end - offset));
  }

  // Reads a failed block's edges sector by sector inwards, each up to its first bad
  // sector; what lies between is left for scraping.
  bool Trim(uint64_t begin, uint64_t size, AreaStatus) {
    const uint64_t end = begin + size;
    uint64_t p = begin;
    while (p < end) {
      const uint32_t n = SectorAt(p, end);
      ReadResult read{};
      if (!Read(p, n, &read)) return false;
      const bool bad = read.good < n;
      if (bad) map_.Set(p + read.good, n - read.good, AreaStatus::BadSector);
      p += n;
      if (!Step()) return false;
      if (bad) break;
    }
    uint64_t q = end;
    while (q > p) {
      const uint64_t last = q - 1 - (q - 1) % options_.sectorSize;
      const uint64_t from = std::max(last, p);
      const uint32_t n = static_cast<uint32_t>(q - from);
      ReadResult read{};
      if (!Read(from, n, &read)) return false;
      const bool bad = read.good < n;
      if (bad) map_.Set(from + read.good, n - read.good, AreaStatus::BadSector);
      q = from;
      if (!Step()) return false;
      if (bad) break;
    }
    if (p < q) map_.Set(p, q - p, AreaStatus::NotScraped);
    return true;
  }

  // Reads each sector of the area once: good ones are finished, the rest bad.
  bool Scrape(uint64_t begin, uint64_t size, AreaStatus) {
    const uint64_t end = begin + size;
    for (uint64_t i = 0; i < size;) {
      // In reverse, from the area's end.
      uint64_t p = 0;
      uint32_t n = 0;
      if (!options_.reverse) {
        p = begin + i;
        n = SectorAt(p, end);
      } else {
        const uint64_t q = end - i;
        p = std::max(begin, q - 1 - (q - 1) % options_.sectorSize);
        n = static_cast<uint32_t>(q - p);
      }
      ReadResult read{};
      if (!Read(p, n, &read)) return false;
      if (read.good < n) map_.Set(p + read.good, n - read.good, AreaStatus::BadSector);
      map_.position = options_.reverse ? p : p + n;  // the next to read
      i += n;
      if (!Step()) return false;
    }
    return true;
  }

  RescueMap& map_;
  const RescueOptions& options_;
  RescueIo& io_;
  const std::atomic<bool>& stop_;
  os::AlignedBuffer buffer_;
  RescueIo::Clock::time_point lastGood_;
  RescueOutcome outcome_;
};

}  // namespace

RescueOutcome RunRescue(RescueMap& map, const RescueOptions& options, RescueIo& io, const std::atomic<bool>& stop) {
  return Rescue(map, options, io, stop).Run();
}

}  // namespace salvor::cli
