// The progress facility: the percentages of the parse and of the recovery become
// extended-progress queries for the host (type 80), or calls of the command-line
// progress callback when the open updater has one. Its state is process-wide; xProgress
// stands for it. Parse and recovery threads report at once, so the status text, the
// rate meter and the remembered rows are kept under one lock and the numbers are atomic.
#pragma once
#include <cstdint>

#include "base/wstring.h"
#include "contract/engine_exports.h"

namespace salvor {

class xProgress {
 public:
  // Opening a source and building an engine start from scale 1.0 and offset 0, and
  // without remembered engine rows.
  xProgress();
  virtual ~xProgress();
};

// Command-line recovery maps its parse to 0…30 (0.3, 0) and its recovery to 30…100
// (0.7, 30). A scale of 0 counts as 1.
void SetProgressScale(double scale, int32_t offset);

// Every generated progress report: percent × scale + offset, truncated, low 8 bits.
void ReportProgress(const WString& text, double percent);

// The engine's ProgressChanged: only growing percents up to 100 reach the host, as
// "Scanning... (N%)"; NaN and values outside 0…255 are dropped before any conversion.
void SALVOR_CDECL ReportParsePercent(double percent);
// The highest parse percent forwarded; the backup dispatcher resets it with its source state.
uint8_t LastParsePercent();
void ResetParsePercent();

// The engine's ProgressRows, posted unscaled and unthrottled. The rows are copied (name,
// value, threshold) for the final report: the engine's array is only valid until its
// parse returns.
void SALVOR_CDECL ReportProgressRows(const char16_t* text, uint8_t percent, const ProgressRow* rows,
                                     uint8_t rowCount, const uint64_t* bytesSinceLastCall);

// Each parse starts without the rows an earlier parse reported.
void ForgetProgressRows();

// The text the next final report carries; the parse sets "Ready" before it.
void SetProgressStatusText(const WString& text);

// At the end of a parse: 100 with the status text and the last rows the engine reported.
void ReportFinalProgress();

// At the start of a recovery: counters, rate meter and the status text "Brellick".
void ResetRecoveryProgress();

// What the recovery writer counts: shown as the rows "Folders" and "Files", and the
// saved bytes in the rate meter.
void CountRecoveredFolder();
void CountRecoveredFile();
void AddRecoveredBytes(uint64_t bytes);

// A one-line status for the host (type 73), then a 100 ms pause.
void ReportShortStatus(const WString& text);

// For tests and reports.
WString ProgressStatusText();
uint32_t RecoveredFolderCount();
uint32_t RecoveredFileCount();

}  // namespace salvor
