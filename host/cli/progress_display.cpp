#include "progress_display.h"

#include <algorithm>
#include <cstdio>

#include "shown_text.h"

namespace salvor::cli {
namespace {
constexpr int kBarWidth = 30;
constexpr size_t kStatusWidth = 40;

// Status texts may carry the host markup of line breaks; one line shows them as blanks,
// and what else they hold escaped.
std::string OneLine(std::u16string_view text) {
  std::u16string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 4, u"<br>") == 0) {
      line += u' ';
      i += 3;
    } else {
      line += (text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\t') ? u' ' : text[i];
    }
  }
  const size_t first = line.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  return Shown(std::u16string_view(line).substr(first, line.find_last_not_of(u' ') - first + 1));
}
}  // namespace

void ProgressDisplay::Status(std::u16string_view text) {
  std::lock_guard guard(mutex_);
  const std::string line = OneLine(text);
  if (line.empty()) return;
  status_ = line;
  if (terminal_) {
    Draw();
  } else {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
}

void ProgressDisplay::Progress(std::u16string_view text, uint32_t percent) {
  std::lock_guard guard(mutex_);
  percent_ = std::min<uint32_t>(percent, 100);
  const std::string line = OneLine(text);
  if (!line.empty()) status_ = line;
  if (terminal_) {
    Draw();
  } else if (percent_ / 10 > lastPrintedStep_ || (percent_ == 100 && lastPrintedStep_ < 10)) {
    lastPrintedStep_ = percent_ / 10;
    std::printf("%3u%%\n", static_cast<unsigned>(percent_));
    std::fflush(stdout);
  }
}

void ProgressDisplay::Draw() {
  const int filled = static_cast<int>(percent_) * kBarWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '.');
  std::string status = status_;
  if (status.size() > kStatusWidth) {
    size_t cut = kStatusWidth - 3;
    while (cut > 0 && (static_cast<unsigned char>(status[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    status = status.substr(0, cut) + "...";
  }
  status.resize(kStatusWidth, ' ');
  std::printf("\r[%s] %3u%%  %s", bar.c_str(), static_cast<unsigned>(percent_), status.c_str());
  std::fflush(stdout);
  drawn_ = true;
}

void ProgressDisplay::Finish() {
  std::lock_guard guard(mutex_);
  if (terminal_ && drawn_) std::printf("\n");
  drawn_ = false;
  std::fflush(stdout);
}

}  // namespace salvor::cli
