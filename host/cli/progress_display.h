// Status and progress of a run: on a terminal one line with a bar and the current
// status text, redrawn in place; otherwise plain lines (each status text, and the
// percent in steps of ten). The texts may name what the source holds: they are shown
// escaped.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace salvor::cli {

class ProgressDisplay {
 public:
  explicit ProgressDisplay(bool terminal) : terminal_(terminal) {}
  void Status(std::u16string_view text);
  void Progress(std::u16string_view text, uint32_t percent);
  // Ends the bar's line so what follows starts on a fresh one.
  void Finish();

 private:
  void Draw();
  const bool terminal_;
  std::mutex mutex_;
  std::string status_;
  uint32_t percent_ = 0;
  uint32_t lastPrintedStep_ = 0;
  bool drawn_ = false;
};

}  // namespace salvor::cli
