/*
 * Folds the plug-in's reports and the account's events into one phase, one percentage and one
 * printed line. Status, Progress, Account and Finish take mutex_ and then change the shared
 * counters; the helpers they call, Percent and Line among them, take no lock, because one thread
 * cannot lock a std::mutex twice. The totals event is the turning point: before it the parse
 * percent and phase texts drive the display, after it the files and bytes done do. Draw decides
 * whether anything is printed, Line builds the text, and Finish closes the line.
 */
#include "progress_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "shown_text.h"

namespace salvor::cli {
namespace {

// The parse's share of the one number: the copying that follows is usually the longer part.
constexpr double kParseShare = 0.2;
constexpr auto kRedrawEvery = std::chrono::milliseconds(50);
constexpr auto kLineEvery = std::chrono::seconds(5);
constexpr auto kRateWindow = std::chrono::seconds(5);

// Status texts may carry the host markup of line breaks; one line shows them as blanks,
// and what else they hold escaped.
std::string OneLine(std::u16string_view text) {
  std::u16string line;
  for (size_t i = 0; i < text.size(); ++i) {
    // The tag is four characters long: three are skipped here and the loop's own step takes the
    // fourth, so "a<br>b" becomes "a b".
    if (text.compare(i, 4, u"<br>") == 0) {
      line += u' ';
      i += 3;
    } else {
      line += (text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\t') ? u' ' : text[i];
    }
  }
  // Blanks are trimmed at both ends, and a text of nothing but blanks or breaks comes back empty,
  // which callers take as no phase at all.
  const size_t first = line.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  return Shown(std::u16string_view(line).substr(first, line.find_last_not_of(u' ') - first + 1));
}

// The plug-in's "Begin", "Scanning... (57%)", "Saving file: ..." and "Ready" say what
// the bar says already.
bool RepeatsTheBar(const std::string& text) {
  // rfind with position 0 is a prefix test, so the changing percent or file name after the prefix
  // does not matter; the short words must match whole.
  return text.rfind("Scanning...", 0) == 0 || text.rfind("Saving file:", 0) == 0 || text == "Begin" ||
         text == "Ready" || text == "done";
}

// A phase as the bar names it: "scanning Partition 1 (FAT32)".
std::string PhaseWords(std::string text) {
  // Only an ordinary capitalised word is lowered: "Scanning" becomes "scanning", while "FAT32"
  // keeps its capitals because its second letter is one too.
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) text[0] += 'a' - 'A';
  return text;
}

// Whole UTF-8 characters of `text` in at most `width` bytes, "..." marking a cut at the front.
std::string Fitted(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  if (width < 4) return std::string(width, '.');
  // With a width of 10, the last 7 bytes are kept behind the three dots. The loop below then steps
  // over UTF-8 continuation bytes, so the kept part starts on a whole character and may be a
  // little shorter.
  size_t from = text.size() - (width - 3);
  while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  return "..." + text.substr(from);
}

// Counts the bytes that are not UTF-8 continuation bytes, which makes each code point one column.
size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
  return columns;
}

// Whole UTF-8 characters of `text` in at most `width` columns, cut at the end.
std::string CutAt(const std::string& text, size_t width) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cut falls on the first byte of the character that would be one too many, so no character
    // is split.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++columns > width) return text.substr(0, i);
  }
  return text;
}

}  // namespace

std::string HumanSize(uint64_t bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  // The second condition stops at the last unit, so the index stays inside kUnits. 1536 bytes take
  // one step and give "1.5 KiB".
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
  return text;
}

std::string Duration(double seconds) {
  // Rounding comes before the split into minutes and seconds, so 59.6 seconds give "1:00" and not
  // "0:60". Negative input counts as 0.
  const auto whole = static_cast<uint64_t>(std::max(0.0, std::round(seconds)));
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(whole / 3600),
                  static_cast<unsigned long long>(whole / 60 % 60), static_cast<unsigned long long>(whole % 60));
  else
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(whole / 60),
                  static_cast<unsigned long long>(whole % 60));
  return text;
}

// Zero or negative columns count as 80, and the rest is held to 40 to 300, so width_ lies between
// 39 and 299: an unknown width gives 79. Empty functions are replaced in the body, so the other
// methods call write_ and now_ without a test.
ProgressDisplay::ProgressDisplay(bool terminal, Chattiness chattiness, int columns,
                                 std::function<void(const std::string&)> write, std::function<Clock::time_point()> now)
    : terminal_(terminal),
      chattiness_(chattiness),
      width_(static_cast<size_t>(std::clamp(columns > 0 ? columns : 80, 40, 300) - 1)),
      write_(std::move(write)),
      now_(std::move(now)) {
  if (!write_)
    write_ = [](const std::string& text) {
      std::fputs(text.c_str(), stdout);
      std::fflush(stdout);
    };
  if (!now_) now_ = [] { return Clock::now(); };
}

unsigned ProgressDisplay::Percent() const {
  // Half the parse gives 0.2 * 50 / 100, shown as 10. Once copying, half the bytes give 0.2 + 0.8
  // * 0.5, shown as 60.
  double fraction = kParseShare * std::clamp(parsePercent_, 0.0, 100.0) / 100;
  if (copying_) {
    // Bytes measure the copying best, but a run of empty files has none, so files stand in; with
    // neither to copy the share is full, which also avoids a division by zero.
    const double copied = bytesTotal_ != 0   ? static_cast<double>(bytesDone_) / static_cast<double>(bytesTotal_)
                          : filesTotal_ != 0 ? static_cast<double>(filesDone_) / static_cast<double>(filesTotal_)
                                             : 1.0;
    fraction = kParseShare + (1 - kParseShare) * std::min(copied, 1.0);
  }
  // The highest value so far is remembered even though the method is const, so totals that would
  // lower the fraction leave the number where it was.
  shownPercent_ = std::max(shownPercent_, static_cast<unsigned>(fraction * 100));
  return shownPercent_;
}

void ProgressDisplay::Status(std::u16string_view text) {
  std::lock_guard guard(mutex_);
  const std::string line = OneLine(text);
  if (line.empty() || RepeatsTheBar(line)) return;
  // While the files are copied the phase stays "recovering"; what the engine says then
  // is about one file, which the bar names already.
  if (!copying_) ShowPhase(PhaseWords(line));
}

void ProgressDisplay::Progress(std::u16string_view text, uint32_t percent) {
  std::lock_guard guard(mutex_);
  // A later, lower report does not pull the parse back, and reports during the copying leave it at
  // the 100 set by the totals event.
  if (!copying_) parsePercent_ = std::max(parsePercent_, static_cast<double>(std::min<uint32_t>(percent, 100)));
  const std::string line = OneLine(text);
  if (!line.empty() && !RepeatsTheBar(line) && !copying_) ShowPhase(PhaseWords(line));
  Draw(false);
}

void ProgressDisplay::Account(const abi::AccountEvent& event) {
  std::lock_guard guard(mutex_);
  const Clock::time_point now = now_();
  if (event.kind == abi::kAccountTotals) {
    // These fields are set before ShowPhase, which draws at once and needs them for the file and
    // byte counts.
    copying_ = true;
    parsePercent_ = 100;
    filesTotal_ = event.count;
    bytesTotal_ = event.size;
    // Starts the rate afresh with one sample, so time spent on the parse does not slow the
    // copying's figure.
    samples_.assign(1, {now, bytesDone_});
    ShowPhase("recovering");
    return;
  }
  if (event.kind != abi::kAccountFile && event.kind != abi::kAccountLink) return;
  ++filesDone_;
  bytesDone_ += event.size;
  current_.assign(event.sourcePath != nullptr ? std::u16string_view(event.sourcePath) : u"");
  // The loop below drops the oldest sample only while the next one is itself older than the
  // window. With samples at 0, 3, 6 and 9 seconds, the one at 0 goes and the rate spans 3 to 9.
  samples_.emplace_back(now, bytesDone_);
  while (samples_.size() > 2 && now - samples_[1].first > kRateWindow) samples_.pop_front();
  if (chattiness_ == Chattiness::Verbose) {
    const char* word = event.status == abi::kAccountRecovered ? "recovered"
                       : event.status == abi::kAccountPartial ? "partial"
                                                              : "not recovered";
    std::string line = std::string(word) + ": " + Shown(current_);
    if (event.status != abi::kAccountRecovered && event.reason != nullptr && event.reason[0] != 0)
      line += " (" + Shown(event.reason) + ")";
    // Blanks wipe the bar first, so the file's line does not keep the tail of it; the forced draw
    // below then puts the bar back underneath.
    write_((terminal_ && drawn_ ? "\r" + std::string(width_, ' ') + "\r" : std::string()) + line + "\n");
    drawn_ = false;
    if (terminal_) {
      Draw(true);
      return;
    }
  }
  Draw(false);
}

std::optional<double> ProgressDisplay::Rate() const {
  if (samples_.size() < 2) return std::nullopt;
  const double seconds = std::chrono::duration<double>(samples_.back().first - samples_.front().first).count();
  // Over so short a span the quotient would jump about, and with equal times it would divide by
  // zero.
  if (seconds < 0.2) return std::nullopt;
  return static_cast<double>(samples_.back().second - samples_.front().second) / seconds;
}

// Blanks to the line's width overwrite what a longer line before it left (no terminal
// control sequence: every console shows blanks).
std::string ProgressDisplay::Padded(const std::string& line) const {
  const size_t columns = Columns(line);
  return columns < width_ ? line + std::string(width_ - columns, ' ') : line;
}

std::string ProgressDisplay::Line() const {
  const unsigned percent = Percent();
  std::string line;
  char number[8];
  std::snprintf(number, sizeof number, "%3u%%", percent);
  if (terminal_) {
    const unsigned barWidth = width_ >= 119 ? 20 : 10;
    // Integer division rounds down: 57 percent of 20 cells fills 11, and the bar is full only at
    // 100.
    const unsigned filled = percent * barWidth / 100;
    line = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "] ";
  }
  line += number + std::string(" ") + (phase_.empty() ? "starting" : phase_);
  if (copying_) {
    line += " " + std::to_string(filesDone_) + "/" + std::to_string(filesTotal_) + " files, " + HumanSize(bytesDone_) +
            " of " + HumanSize(bytesTotal_);
    if (const auto rate = Rate()) {
      line += ", " + HumanSize(static_cast<uint64_t>(*rate)) + "/s";
      if (*rate > 0 && bytesTotal_ > bytesDone_)
        line += ", " + Duration(static_cast<double>(bytesTotal_ - bytesDone_) / *rate) + " left";
    }
    // The name appears only if more than 12 columns remain; two go to the blanks before it. Fitted
    // counts bytes, so a name with multi-byte characters comes out shorter, not too wide.
    if (terminal_ && !current_.empty() && Columns(line) + 12 < width_)
      line += "  " + Fitted(Shown(current_), width_ - Columns(line) - 2);
  }
  return CutAt(line, width_);
}

void ProgressDisplay::ShowPhase(const std::string& phase) {
  // A repeated phase draws nothing here, so off a terminal the same status sent many times does
  // not print a line each time.
  if (phase == phase_) return;
  phase_ = phase;
  Draw(true);
}

void ProgressDisplay::Draw(bool force) {
  if (chattiness_ == Chattiness::Quiet) return;
  if (!terminal_ && phase_.empty()) return;  // a line of nothing but "0%" tells nothing
  const Clock::time_point now = now_();
  const Clock::duration every = terminal_ ? std::chrono::duration_cast<Clock::duration>(kRedrawEvery)
                                          : std::chrono::duration_cast<Clock::duration>(kLineEvery);
  // A zero lastDraw_ means nothing was drawn yet, so the first draw is not held back. A forced
  // draw passes too and restarts the interval.
  if (!force && lastDraw_ != Clock::time_point{} && now - lastDraw_ < every) return;
  lastDraw_ = now;
  if (terminal_) {
    write_("\r" + Padded(Line()));
    drawn_ = true;
  } else {
    lastLine_ = Line();
    write_(lastLine_ + "\n");
  }
}

void ProgressDisplay::Finish() {
  std::lock_guard guard(mutex_);
  if (chattiness_ != Chattiness::Quiet) {
    // Clearing drawn_ at the end makes a second call on a terminal print nothing; off one, the
    // comparison with lastLine_ avoids printing the same line twice.
    if (drawn_) {
      write_("\r" + Padded(Line()) + "\n");
    } else if (!terminal_ && copying_ && Line() != lastLine_) {
      lastLine_ = Line();
      write_(lastLine_ + "\n");  // where the copying ended, if it ran past the last line
    }
  }
  drawn_ = false;
}

}  // namespace salvor::cli
