// The bytes a carver may look at: those from a candidate's first byte up to the end of
// the space being scanned (`limit`). Every read is checked against that end, so no
// structure in the content can take a carver past it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "search_memo.h"

namespace salvor::carve {

struct PieceSpace;

class CarveInput {
 public:
  explicit CarveInput(uint64_t limit) : limit_(limit) {}
  virtual ~CarveInput() = default;
  CarveInput(const CarveInput&) = delete;
  CarveInput& operator=(const CarveInput&) = delete;

  uint64_t limit() const { return limit_; }

  // Searches consult and grow `memo`; offsets here are `base` + offsets there.
  void UseMemo(SearchMemo* memo, uint64_t base) {
    memo_ = memo;
    memoBase_ = base;
  }

  // Bytes [offset, offset + length): false when any of them lies past the limit or
  // cannot be read (or the scan was cancelled).
  [[nodiscard]] bool Read(uint64_t offset, void* out, size_t length);

  // Numbers at `offset`, or nothing past the limit.
  std::optional<uint8_t> U8(uint64_t offset);
  std::optional<uint16_t> U16LE(uint64_t offset);
  std::optional<uint16_t> U16BE(uint64_t offset);
  std::optional<uint32_t> U32LE(uint64_t offset);
  std::optional<uint32_t> U32BE(uint64_t offset);
  std::optional<uint64_t> U64BE(uint64_t offset);
  std::optional<uint64_t> U64LE(uint64_t offset);
  // Whether the bytes at `offset` are `text`.
  bool Matches(uint64_t offset, std::string_view text);

  // The first offset in [from, before) where `pattern` starts, read in chunks that grow
  // from 4 KiB (most searches of a false start end soon); nothing when it is not there
  // (before is clipped to the limit).
  std::optional<uint64_t> Find(uint64_t from, uint64_t before, std::string_view pattern);

  // The first place in [from, before) where either pattern starts, and which one (0 or 1).
  struct Hit {
    uint64_t offset;
    int which;
  };
  std::optional<Hit> FindEither(uint64_t from, uint64_t before, std::string_view first, std::string_view second);

  // What a carver proved of a file that may lie in two pieces: its bytes before `end`
  // hold the format's structure (a PNG chunk's CRC, a JPEG restart interval decoded).
  // Called only once the candidate is plainly a file of its format.
  void Validated(uint64_t end) { validated_ = std::max(validated_, end); }
  uint64_t validated() const { return validated_; }
  // Past the last byte read, and whether a read stopped at the limit: where a check that
  // failed found its fault.
  uint64_t reached() const { return reached_; }
  bool stoppedAtLimit() const { return stoppedAtLimit_; }
  // Whether a structure ending at `end` lies within the limit (noted as a stop when not).
  bool Within(uint64_t end) {
    if (end <= limit_) return true;
    stoppedAtLimit_ = true;
    return false;
  }

  // Where the second piece of a file that fails part-way may be looked for (null: nowhere).
  void UsePieceSpace(const PieceSpace* space) { pieceSpace_ = space; }
  const PieceSpace* pieceSpace() const { return pieceSpace_; }

 protected:
  // Reads within the limit, already checked.
  virtual bool ReadWithin(uint64_t offset, void* out, size_t length) = 0;

 private:
  // Where the search of [from, before) may start, and what it proved when it is done
  // (no pattern starts in [from, until)).
  uint64_t SearchStart(std::string_view pattern, uint64_t from) const;
  void Searched(std::string_view pattern, uint64_t from, uint64_t until);
  uint64_t limit_;
  uint64_t validated_ = 0, reached_ = 0;
  bool stoppedAtLimit_ = false;
  const PieceSpace* pieceSpace_ = nullptr;
  SearchMemo* memo_ = nullptr;
  uint64_t memoBase_ = 0;
};

// Over bytes in memory (tests and the fuzz target).
class MemoryCarveInput final : public CarveInput {
 public:
  MemoryCarveInput(const uint8_t* data, size_t size) : CarveInput(size), data_(data) {}

 private:
  bool ReadWithin(uint64_t offset, void* out, size_t length) override;
  const uint8_t* data_;
};

}  // namespace salvor::carve
