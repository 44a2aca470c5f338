// The report of a recovery, salvor-report.csv. Its rows are written as the recovery
// goes, into a working file in OUTDIR (".salvor-report-….csv.part"); when the recovery
// ends the file moves into the run's dated folder. Only then is that folder known, and
// only then can nothing recovered later take the report's name: when a recovered object
// already has it, the report becomes "salvor-report (2).csv" (and so on) and never
// replaces it. Rows are gathered into blocks before they are written: a small file's
// recovery would otherwise pay one more system call for its row.
#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace salvor::cli {

class ReportFile {
 public:
  static constexpr const char* kName = "salvor-report";

  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile();  // a working file that was never placed goes

  // Makes the working file in `outDir` and writes the header line; false with the
  // reason in words ("cannot write into …: permission denied").
  [[nodiscard]] bool Open(const std::filesystem::path& outDir, const std::vector<std::string>& header,
                          std::string* why);
  bool IsOpen() const { return file_.IsOpen(); }
  // One CSV line with its CRLF (a CsvRow's); false once a write failed (the output is
  // full, for one). A failure may show only at a later row or at Place, when the block
  // holding the row is written.
  [[nodiscard]] bool Append(std::string_view line);
  // Moves the report into `folder` under the first free name; its path, or nullopt with
  // the reason in `why`. `lastRow`, when given, is written first: how a run that did not
  // end by itself ended.
  [[nodiscard]] std::optional<std::filesystem::path> Place(const std::filesystem::path& folder, std::string* why,
                                                           const std::vector<std::string>* lastRow = nullptr);
  // The folder the report goes to when the process is ended at once (the run's dated
  // folder, once known; until then OUTDIR).
  void SetFolder(const std::filesystem::path& folder);
  // The process ends at once, another thread perhaps in the middle of a row: what is in
  // goes into place with `lastRow` after it, as far as a short wait for that thread allows.
  void PlaceAtOnce(const std::vector<std::string>& lastRow);
  // Leaves no report (the plug-in gave no account to write).
  void Discard();
  // Removes the working files in `outDir` that runs whose process is gone left (a run
  // killed outright): regular files named as Open names them, never a link.
  static void RemoveAbandoned(const std::filesystem::path& outDir);

 private:
  // Taken by every call: PlaceAtOnce comes from another thread.
  std::mutex lock_;
  os::File file_;
  std::filesystem::path working_, folder_;
  std::string failure_;  // why a write failed; empty while all went in
  std::string pending_;  // rows not yet written

  bool WritePending();
  std::optional<std::filesystem::path> PlaceLocked(const std::filesystem::path& folder, std::string* why,
                                                   const std::vector<std::string>* lastRow);
  void DiscardLocked();
};

}  // namespace salvor::cli
