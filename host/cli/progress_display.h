// The progress of a whole run, from the start of the parse to the last file, as one
// number that never goes down. The plug-in's own reports carry a text and a percent that
// reaches 100 when the parse ends; the account of the run tells the files and bytes of
// the copying that follows (its totals, then one event per file). On a terminal: one
// line redrawn in place, with the phase, files and bytes done of the total, the rate, the
// time left and the current file; otherwise a line at each phase and every few seconds.
// Texts from the source are shown escaped.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "abi/recovery_account.h"
#include "command_start.h"

namespace salvor::cli {

class ProgressDisplay {
 public:
  using Clock = std::chrono::steady_clock;

  // `columns`: the terminal's width (0: unknown, 80 assumed). `write` receives what is
  // printed (standard output unless a test gives its own); `now` the time.
  ProgressDisplay(bool terminal, Chattiness chattiness, int columns = 0,
                  std::function<void(const std::string&)> write = {}, std::function<Clock::time_point()> now = {});

  // A status text of the plug-in or the engine ("Scanning Partition 1 (FAT32)"): the phase.
  void Status(std::u16string_view text);
  // The plug-in's progress report: its percent counts for the parse.
  void Progress(std::u16string_view text, uint32_t percent);
  // An event of the run's account.
  void Account(const abi::AccountEvent& event);
  // Ends the bar's line so what follows starts on a fresh one.
  void Finish();

  // The one number, 0 to 100.
  unsigned Percent() const;

 private:
  void ShowPhase(const std::string& phase);
  void Draw(bool force);
  std::string Line() const;
  std::string Padded(const std::string& line) const;
  std::optional<double> Rate() const;  // bytes per second over the last seconds

  const bool terminal_;
  const Chattiness chattiness_;
  const size_t width_;  // of a line: one less than the terminal's, so it never wraps
  std::function<void(const std::string&)> write_;
  std::function<Clock::time_point()> now_;
  mutable std::mutex mutex_;

  std::string phase_;
  double parsePercent_ = 0;
  bool copying_ = false;
  uint64_t filesTotal_ = 0, bytesTotal_ = 0, filesDone_ = 0, bytesDone_ = 0;
  std::u16string current_;  // the file just written, as the source names it; shown when drawn
  std::deque<std::pair<Clock::time_point, uint64_t>> samples_;  // bytes done over time
  mutable unsigned shownPercent_ = 0;                            // what was shown: it never goes down
  Clock::time_point lastDraw_{};
  bool drawn_ = false;     // a bar stands on the terminal's line
  std::string lastLine_;   // off a terminal: the line printed last
};

// "1.5 MiB", "512 B": sizes as people read them (binary units).
std::string HumanSize(uint64_t bytes);
// "1:05", "1:02:03".
std::string Duration(double seconds);

}  // namespace salvor::cli
