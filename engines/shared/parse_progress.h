// What a parse tells the plug-in besides its elements: percents, status texts and
// progress rows, all on the parsing thread, throttled so that each call (which becomes
// a query) is worth it.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "contract/engine_exports.h"

namespace salvor::engine {

class ParseProgress {
 public:
  // `bytesRead` tells the bytes read from the source so far.
  ParseProgress(ProgressChangedFn percent, StatusTextFn status, ProgressRowsFn rows,
                std::function<uint64_t()> bytesRead);

  // A status text; it also becomes the progress rows' text (interactive mode shows no
  // status texts).
  void Status(const std::u16string& text);
  // The current activity, shown in the rows' text only.
  void Activity(const std::u16string& text);
  // 0-100; never decreases.
  void Percent(double percent);
  void FolderFound();
  void FileFound(bool deleted);
  void FileCarved();
  // Adds the carving's rows to the report (a parse without carving shows the rows it
  // always did).
  void ShowCarvingRows() { rowCount_ = 6; }
  // Bytes the carving has scanned so far in this parse.
  void BytesScanned(uint64_t bytes) { scanned_ = bytes; }
  uint64_t bytesScanned() const { return scanned_; }
  // Rows and percent, at most about every 200 ms unless forced.
  void Report(bool force = false);
  // 100 % and the final rows.
  void Finish();

 private:
  ProgressChangedFn percentFn_;
  StatusTextFn statusFn_;
  ProgressRowsFn rowsFn_;
  std::function<uint64_t()> bytesRead_;
  double percent_ = 0;
  double reportedPercent_ = -1;
  uint64_t folders_ = 0, files_ = 0, deleted_ = 0, carved_ = 0, scanned_ = 0;
  uint64_t bytesReported_ = 0;
  uint8_t rowCount_ = 4;
  std::chrono::steady_clock::time_point lastReport_{};
};

}  // namespace salvor::engine
