// What an imaging run has read of its source, as the mapfile that rescue copiers and
// their viewers read: the current position, phase and pass, then the areas of the source
// in order, each with its status. The image holds the bytes of the '+' areas only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs_result.h"

namespace salvor::cli {

enum class AreaStatus : char {
  NotTried = '?',
  NotTrimmed = '*',  // a block that failed, its edges not yet read sector by sector
  NotScraped = '/',  // what trimming left between a failed area's edges
  BadSector = '-',
  Finished = '+',
};

// The phase the current position belongs to (the same characters, in their order).
enum class RescuePhase : char { Copying = '?', Trimming = '*', Scraping = '/', Retrying = '-', Finished = '+' };

class RescueMap {
 public:
  struct Area {
    uint64_t size;
    AreaStatus status;
  };

  // One area of `size` bytes, not tried.
  explicit RescueMap(uint64_t size);

  // The map text, or what is wrong with it (the line and why).
  struct Parsed;
  [[nodiscard]] static Parsed Parse(std::string_view text);
  // The text, with a comment line first naming the program.
  [[nodiscard]] std::string Format(std::string_view createdBy) const;

  uint64_t Size() const { return size_; }
  // Grows the map to `size` with a not-tried area (a map of a run stopped before the
  // source's end was known to be reached covers less).
  void Extend(uint64_t size);

  // Sets [start, start + size) to `status`, merging with neighbours of the same status.
  void Set(uint64_t start, uint64_t size, AreaStatus status);
  // The first area at or after `from` (the one holding it counts, cut at `from`) with
  // `status`, as its start and size; nothing when none.
  [[nodiscard]] std::optional<std::pair<uint64_t, uint64_t>> NextArea(uint64_t from, AreaStatus status) const;
  // The last area ending at or before `to` (the one holding it, cut at `to`).
  [[nodiscard]] std::optional<std::pair<uint64_t, uint64_t>> PreviousArea(uint64_t to, AreaStatus status) const;
  // The status of the byte at `offset` (< Size()).
  [[nodiscard]] AreaStatus StatusAt(uint64_t offset) const;

  uint64_t BytesWith(AreaStatus status) const;
  uint64_t AreasWith(AreaStatus status) const;
  const std::map<uint64_t, Area>& Areas() const { return areas_; }

  uint64_t position = 0;
  RescuePhase phase = RescuePhase::Copying;
  int pass = 1;

 private:
  RescueMap() = default;
  // Splits so that an area starts at `offset` (< size_ or == size_); returns it.
  std::map<uint64_t, Area>::iterator SplitAt(uint64_t offset);

  uint64_t size_ = 0;
  std::map<uint64_t, Area> areas_;  // by start; contiguous from 0 to size_
};

struct RescueMap::Parsed {
  std::optional<RescueMap> map;
  std::string error;
};

}  // namespace salvor::cli

namespace salvor::cli {

// The map as a file: written whole beside itself and renamed over the old one, so a run
// killed at any moment leaves either map, never a part of one.
[[nodiscard]] os::Result<> SaveRescueMap(const std::filesystem::path& path, const RescueMap& map);
// The map in the file, or what is wrong with it (the file's error, or the line).
[[nodiscard]] RescueMap::Parsed LoadRescueMap(const std::filesystem::path& path);

}  // namespace salvor::cli
