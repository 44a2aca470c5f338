// The phases of imaging over a made-up failing device that counts every read of each
// sector: what is copied, what the map says, how often a bad sector is tried, and a run
// stopped at any step and resumed from its map.
#include "rescue_phases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace salvor::cli {
namespace {

constexpr uint32_t kSector = 512;
constexpr uint8_t kNeverWritten = 0xEE;

// A device that reads like a drive: a read goes sector by sector and stops at the first
// bad one, answering what came before it, or failing when that is the first.
struct FailingDevice {
  std::vector<uint8_t> bytes;
  std::set<uint64_t> bad;                 // sectors that never read
  std::map<uint64_t, int> failuresLeft;   // sectors that fail this many times, then read
  std::map<uint64_t, int> reads;          // tries of each sector
  std::set<uint64_t> failedWholeBlockAt;  // first sectors of failed reads of more than one sector
  uint64_t writeFailsAt = UINT64_MAX;

  explicit FailingDevice(uint64_t size) : bytes(size) {
    for (uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 512);
  }

  bool Fails(uint64_t sector) {
    if (bad.count(sector) != 0) return true;
    auto it = failuresLeft.find(sector);
    if (it == failuresLeft.end() || it->second == 0) return false;
    --it->second;
    return true;
  }

  os::Result<uint32_t> Read(uint64_t offset, uint8_t* buffer, uint32_t size) {
    EXPECT_EQ(offset % kSector, 0u) << "a read off a sector boundary";
    const uint64_t end = std::min<uint64_t>(offset + size, bytes.size());
    for (uint64_t p = offset; p < end; p += kSector) {
      const uint64_t sector = p / kSector;
      ++reads[sector];
      if (Fails(sector)) {
        if (p == offset) {
          if (size > kSector) failedWholeBlockAt.insert(sector);
          return os::FsErrorOf(5);
        }
        std::memcpy(buffer, bytes.data() + offset, p - offset);
        return static_cast<uint32_t>(p - offset);
      }
    }
    std::memcpy(buffer, bytes.data() + offset, end - offset);
    return static_cast<uint32_t>(end - offset);
  }
};

struct RunState {
  std::vector<uint8_t> image;
  RescueMap map;
  RescueOutcome outcome;
  int steps = 0;
};

// Runs the phases over `device` into `run` until the end or `stopAfter` steps.
void Rescue(FailingDevice& device, const RescueOptions& options, RunState& run, int stopAfter = -1) {
  std::atomic<bool> stop{false};
  RescueIo io;
  io.read = [&](uint64_t offset, uint8_t* buffer, uint32_t size) { return device.Read(offset, buffer, size); };
  io.write = [&](uint64_t offset, const uint8_t* data, uint32_t size) -> os::Result<> {
    if (offset + size > device.writeFailsAt && offset <= device.writeFailsAt) return os::FsErrorOf(28);
    std::memcpy(run.image.data() + offset, data, size);
    return {};
  };
  io.step = [&](const RescueMap&, RescueIo::Clock::time_point) {
    if (++run.steps == stopAfter) stop = true;
    return true;
  };
  run.outcome = RunRescue(run.map, options, io, stop);
}

RunState Fresh(uint64_t size) { return RunState{std::vector<uint8_t>(size, kNeverWritten), RescueMap(size), {}, 0}; }

std::string BadAreas(const RescueMap& map) {
  std::string text;
  for (const auto& [start, area] : map.Areas())
    if (area.status != AreaStatus::Finished)
      text += std::to_string(start) + "+" + std::to_string(area.size) + static_cast<char>(area.status) + " ";
  return text;
}

// The bad sectors as areas of the map, adjacent ones joined.
std::string Expected(const std::set<uint64_t>& bad, uint64_t size) {
  std::string text;
  for (auto it = bad.begin(); it != bad.end();) {
    uint64_t first = *it, last = *it;
    while (++it != bad.end() && *it == last + 1) last = *it;
    const uint64_t end = std::min<uint64_t>((last + 1) * kSector, size);
    text += std::to_string(first * kSector) + "+" + std::to_string(end - first * kSector) + "- ";
  }
  return text;
}

std::set<uint64_t> Sectors(std::initializer_list<std::pair<uint64_t, uint64_t>> ranges) {
  std::set<uint64_t> sectors;
  for (const auto& [first, count] : ranges)
    for (uint64_t s = first; s < first + count; ++s) sectors.insert(s);
  return sectors;
}

struct Case {
  const char* name;
  std::set<uint64_t> bad;
  int retries;
  bool reverse;
};

std::vector<Case> Cases() {
  return {
      {"healthy", {}, 1, false},
      {"one bad sector", Sectors({{37, 1}}), 1, false},
      {"bad areas across blocks", Sectors({{5, 3}, {14, 20}, {100, 1}, {300, 64}}), 1, false},
      {"bad at both ends", Sectors({{0, 2}, {1998, 3}}), 2, false},
      {"no retries", Sectors({{8, 8}, {500, 9}}), 0, false},
      {"reverse", Sectors({{5, 3}, {14, 20}, {300, 64}, {1999, 2}}), 1, true},
      {"every other sector", Sectors({{40, 1}, {42, 1}, {44, 1}, {46, 1}, {48, 1}}), 3, false},
  };
}

constexpr uint64_t kSize = 2000 * kSector + 100;  // a short last sector

RescueOptions Options(const Case& c) {
  RescueOptions options;
  options.blockSize = 8 * kSector;
  options.retries = c.retries;
  options.reverse = c.reverse;
  return options;
}

TEST(RescuePhases, CopiesEveryGoodSectorAndMapsEveryBadOne) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    FailingDevice device(kSize);
    device.bad = c.bad;
    RunState run = Fresh(kSize);
    Rescue(device, Options(c), run);
    EXPECT_EQ(run.outcome.end, RescueEnd::Done);
    EXPECT_EQ(run.map.phase, RescuePhase::Finished);
    EXPECT_EQ(BadAreas(run.map), Expected(c.bad, kSize));
    for (uint64_t s = 0; s * kSector < kSize; ++s) {
      const uint64_t from = s * kSector, to = std::min(from + kSector, kSize);
      const bool bad = c.bad.count(s) != 0;
      // Good sectors hold the device's bytes; bad ones were never written.
      const bool asOnDevice = std::equal(run.image.begin() + from, run.image.begin() + to, device.bytes.begin() + from);
      const bool untouched = std::all_of(run.image.begin() + from, run.image.begin() + to,
                                         [](uint8_t b) { return b == kNeverWritten; });
      EXPECT_TRUE(bad ? untouched : asOnDevice) << "sector " << s;
      // A good sector is read once; a bad one once in its first tries and once per retry
      // pass, and once more where it began a block that failed as a whole (such a
      // failure does not tell which sector it was).
      const int limit = !bad ? 1 : 1 + c.retries + (device.failedWholeBlockAt.count(s) != 0 ? 1 : 0);
      EXPECT_LE(device.reads[s], limit) << "sector " << s;
      EXPECT_GE(device.reads[s], 1) << "sector " << s;
    }
  }
}

// Sectors that fail a few times and then read: a retry pass gets them, within the limit.
TEST(RescuePhases, RetryPassesGetSectorsThatReadLater) {
  const struct {
    int retries;
    int failures;
    bool rescued;
  } cases[] = {{0, 1, false}, {1, 1, true}, {1, 3, false}, {3, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.retries) + " retries, " + std::to_string(c.failures) + " failures");
    FailingDevice device(64 * kSector);
    // Alone in the middle of a block: a single-sector read in the first tries.
    device.failuresLeft[20] = c.failures;
    device.bad.insert(19);
    RescueOptions options;
    options.blockSize = 8 * kSector;
    options.retries = c.retries;
    RunState run = Fresh(64 * kSector);
    Rescue(device, options, run);
    EXPECT_EQ(run.map.StatusAt(20 * kSector), c.rescued ? AreaStatus::Finished : AreaStatus::BadSector);
    EXPECT_EQ(run.map.StatusAt(19 * kSector), AreaStatus::BadSector);
  }
}

// Stopped after any step and resumed from the map's text: the same image and map as a run
// never stopped, and no finished sector read again.
TEST(RescuePhases, ResumesFromItsMapAfterAnyStep) {
  const Case c = Cases()[2];
  FailingDevice whole(kSize);
  whole.bad = c.bad;
  RunState uninterrupted = Fresh(kSize);
  Rescue(whole, Options(c), uninterrupted);
  const std::string finalMap = uninterrupted.map.Format("test");
  ASSERT_GT(uninterrupted.steps, 100);
  for (int stopAfter = 1; stopAfter < uninterrupted.steps; stopAfter += 7) {
    SCOPED_TRACE("stopped after step " + std::to_string(stopAfter));
    FailingDevice device(kSize);
    device.bad = c.bad;
    RunState first = Fresh(kSize);
    Rescue(device, Options(c), first, stopAfter);
    ASSERT_EQ(first.outcome.end, RescueEnd::Stopped);
    RescueMap::Parsed saved = RescueMap::Parse(first.map.Format("test"));
    ASSERT_TRUE(saved.map) << saved.error;
    const RescueMap before = *saved.map;
    std::map<uint64_t, int> readsBefore = device.reads;
    RunState second{first.image, *saved.map, {}, 0};
    Rescue(device, Options(c), second);
    EXPECT_EQ(second.outcome.end, RescueEnd::Done);
    EXPECT_EQ(second.map.Format("test"), finalMap);
    EXPECT_EQ(second.image, uninterrupted.image);
    for (const auto& [start, area] : before.Areas()) {
      if (area.status != AreaStatus::Finished) continue;
      for (uint64_t s = start / kSector; s * kSector < start + area.size; ++s)
        EXPECT_EQ(device.reads[s], readsBefore[s]) << "finished sector " << s << " read again";
    }
  }
}

// The image refuses a write: the run ends there and the map does not claim those bytes.
TEST(RescuePhases, AFailedWriteEndsTheRunAndIsNotMapped) {
  FailingDevice device(64 * kSector);
  device.writeFailsAt = 20 * kSector;
  RescueOptions options;
  options.blockSize = 8 * kSector;
  RunState run = Fresh(64 * kSector);
  Rescue(device, options, run);
  EXPECT_EQ(run.outcome.end, RescueEnd::WriteFailed);
  EXPECT_EQ(run.outcome.writeError.systemCode, 28u);
  EXPECT_EQ(run.map.BytesWith(AreaStatus::Finished), 16u * kSector);
  EXPECT_EQ(run.map.StatusAt(16 * kSector), AreaStatus::NotTried);
}

// A slow block: kept, and the first pass skips ahead after it before it comes back.
TEST(RescuePhases, SkipsAheadAfterASlowBlock) {
  FailingDevice device(1024 * kSector);
  RescueOptions options;
  options.blockSize = 8 * kSector;
  options.slowRead = std::chrono::milliseconds(100);
  RunState run = Fresh(1024 * kSector);
  std::atomic<bool> stop{false};
  RescueIo::Clock::time_point clock{};
  std::vector<uint64_t> order;
  RescueIo io;
  io.now = [&] { return clock; };
  io.read = [&](uint64_t offset, uint8_t* buffer, uint32_t size) {
    order.push_back(offset);
    if (offset == 8 * kSector) clock += std::chrono::seconds(1);
    return device.Read(offset, buffer, size);
  };
  io.write = [&](uint64_t offset, const uint8_t* data, uint32_t size) -> os::Result<> {
    std::memcpy(run.image.data() + offset, data, size);
    return {};
  };
  io.step = [](const RescueMap&, RescueIo::Clock::time_point) { return true; };
  RunRescue(run.map, options, io, stop);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[1], 8u * kSector);
  EXPECT_EQ(order[2], 16u * kSector + 64 * 1024);  // one skip on
  EXPECT_EQ(run.image, device.bytes);
  EXPECT_EQ(run.map.BytesWith(AreaStatus::Finished), 1024u * kSector);
}

}  // namespace
}  // namespace salvor::cli
