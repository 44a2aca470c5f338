#include "shared/parse_progress.h"

#include <algorithm>

namespace salvor::engine {
namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(200);

// The plug-in keeps the row pointer, the row names and the text for its final report:
// they live until the next parse or the unload of the engine.
struct RowStorage {
  std::array<ProgressRow, 6> rows{};
  std::u16string text;
};

RowStorage& Rows() {
  static RowStorage* storage = new RowStorage;  // never freed: the plug-in may read it last
  return *storage;
}

}  // namespace

ParseProgress::ParseProgress(ProgressChangedFn percent, StatusTextFn status, ProgressRowsFn rows,
                             std::function<uint64_t()> bytesRead)
    : percentFn_(percent), statusFn_(status), rowsFn_(rows), bytesRead_(std::move(bytesRead)) {
  RowStorage& s = Rows();
  s.rows = {};
  s.rows[0].name = u"Folders found";
  s.rows[1].name = u"Files found";
  s.rows[2].name = u"Deleted files found";
  s.rows[2].threshold = 1;  // shown once there is one
  s.rows[3].name = u"Bytes read";
  // The carving's rows (when it carves), shown once it has scanned or found something.
  s.rows[4].name = u"Bytes scanned";
  s.rows[4].threshold = 1;
  s.rows[5].name = u"Files carved";
  s.rows[5].threshold = 1;
  s.text.clear();
}

void ParseProgress::Status(const std::u16string& text) {
  Activity(text);
  if (statusFn_ != nullptr) statusFn_(text.c_str());
  Report(true);
}

void ParseProgress::Activity(const std::u16string& text) { Rows().text = text; }

void ParseProgress::Percent(double percent) {
  percent_ = std::clamp(std::max(percent, percent_), 0.0, 100.0);
  Report();
}

void ParseProgress::FolderFound() { ++folders_; }

void ParseProgress::FileFound(bool deleted) {
  ++files_;
  if (deleted) ++deleted_;
}

void ParseProgress::FileCarved() { ++carved_; }

void ParseProgress::Report(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastReport_ < kReportInterval) return;
  lastReport_ = now;
  if (percentFn_ != nullptr && percent_ != reportedPercent_) {
    reportedPercent_ = percent_;
    percentFn_(percent_);
  }
  if (rowsFn_ == nullptr) return;
  RowStorage& s = Rows();
  const uint64_t bytes = bytesRead_ ? bytesRead_() : 0;
  const uint64_t delta = bytes >= bytesReported_ ? bytes - bytesReported_ : 0;
  bytesReported_ = bytes;
  s.rows[0].value = folders_;
  s.rows[1].value = files_;
  s.rows[2].value = deleted_;
  s.rows[3].value = bytes;
  s.rows[4].value = scanned_;
  s.rows[5].value = carved_;
  rowsFn_(s.text.c_str(), static_cast<uint8_t>(percent_), s.rows.data(), rowCount_, &delta);
}

void ParseProgress::Finish() {
  percent_ = 100;
  Report(true);
}

}  // namespace salvor::engine
