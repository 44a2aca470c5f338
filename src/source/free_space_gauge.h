// The free space of the output folder before each save, without asking the system for
// every file: a reading from the system stands for the folder and every folder below it
// (the recovery makes those itself, so they sit on the same volume), and goes down by the
// size of each file saved since. The system is asked again when the files saved since could
// have used up the margin above the reserve, when the reading is 250 ms old, or for a folder
// elsewhere. A save is never refused on an estimate: only a fresh reading refuses.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace salvor {

class FreeSpaceGauge {
 public:
  using Clock = uint32_t (*)();  // milliseconds, wrapping as the tick count does
  static constexpr uint32_t kMaxAgeMs = 250;

  // `reserve`: what must stay free beyond a file's size.
  explicit FreeSpaceGauge(uint64_t reserve, Clock clock = nullptr);

  // The free space of `directory` for a file of `size` bytes about to be saved, then counted
  // as spent; nullopt when the system cannot tell (the save is then attempted).
  [[nodiscard]] std::optional<uint64_t> BeforeSave(std::u16string_view directory, uint64_t size);

 private:
  bool Covers(std::u16string_view directory) const;

  const uint64_t reserve_;
  const Clock clock_;
  std::mutex lock_;
  bool known_ = false;
  std::u16string readAt_;  // the folder of the reading, without its trailing separator
  uint32_t readTick_ = 0;
  uint64_t read_ = 0;   // what the system said
  uint64_t spent_ = 0;  // sizes of the files saved since
};

// The gauge of every save of the process, with the reserve of a save.
FreeSpaceGauge& SaveFreeSpaceGauge();

}  // namespace salvor
