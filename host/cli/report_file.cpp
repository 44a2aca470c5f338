#include "report_file.h"

#include <chrono>

#include "csv_text.h"
#include "output_words.h"
#include "platform/process.h"
#include "plugin_session.h"

namespace salvor::cli {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

ReportFile::~ReportFile() { Discard(); }

bool ReportFile::WritePending() {
  if (failure_.empty() && !pending_.empty()) {
    if (const os::Result<> written = file_.Write(pending_.data(), static_cast<uint32_t>(pending_.size())); !written)
      failure_ = ErrorWords(written.error());
  }
  pending_.clear();
  return failure_.empty();
}

bool ReportFile::Open(const fs::path& outDir, const std::vector<std::string>& header, std::string* why) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::microseconds(1);
  // A name of this process's own, made only if nothing has it (no file, no link placed there).
  std::string error;
  for (int attempt = 0; attempt < 100 && !file_.IsOpen(); ++attempt) {
    working_ = outDir / (u".salvor-report-" + Utf16(std::to_string(os::CurrentProcessId()) + "-" +
                                                   std::to_string(stamp + attempt)) + u".csv.part");
    os::Result<os::File> opened =
        os::File::Open(working_.u16string(), os::FileAccess::Write, os::FileCreation::CreateNew, os::kShareRead);
    if (opened) {
      file_ = *std::move(opened);
      break;
    }
    error = ErrorWords(opened.error());
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(working_, ignored))) break;
  }
  failure_.clear();
  pending_.clear();
  // The header goes in at once: the first sign that the folder takes no file.
  if (!file_.IsOpen() || !Append(header) || !WritePending()) {
    *why = "cannot write into " + Utf8(outDir.u16string()) + ": " + (file_.IsOpen() ? failure_ : error);
    Discard();
    return false;
  }
  return true;
}

bool ReportFile::Append(const std::vector<std::string>& fields) {
  if (!failure_.empty() || !file_.IsOpen()) return false;
  pending_ += CsvLine(fields);
  return pending_.size() < kBlockSize || WritePending();
}

std::optional<fs::path> ReportFile::Place(const fs::path& folder, std::string* why) {
  if (!file_.IsOpen()) {
    *why = "the report was not written";
    return std::nullopt;
  }
  if (WritePending()) {
    if (const os::Result<> flushed = file_.Flush(); !flushed) failure_ = ErrorWords(flushed.error());
  }
  if (const os::Result<> closed = file_.Close(); !closed && failure_.empty()) failure_ = ErrorWords(closed.error());
  if (!failure_.empty()) {
    *why = "the report could not be written whole: " + failure_ + " (what was written is in " +
           Utf8(working_.u16string()) + ")";
    working_.clear();  // kept for the user
    return std::nullopt;
  }
  std::error_code ec;
  for (int k = 1; k < 1000; ++k) {
    const std::string name = std::string(kName) + (k == 1 ? "" : " (" + std::to_string(k) + ")") + ".csv";
    const fs::path target = folder / Utf16(name);
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    fs::rename(working_, target, ec);
    if (ec) break;
    working_.clear();
    return target;
  }
  *why = "the report could not be moved into " + Utf8(folder.u16string()) + ": " +
         (ec ? ErrorWords(ec) : std::string("every name is taken")) + " (it is " + Utf8(working_.u16string()) + ")";
  working_.clear();
  return std::nullopt;
}

void ReportFile::Discard() {
  pending_.clear();
  // The working file goes: whatever its close says, nothing of it is kept.
  (void)file_.Close();
  if (working_.empty()) return;
  std::error_code ignored;
  fs::remove(working_, ignored);
  working_.clear();
}

}  // namespace salvor::cli
