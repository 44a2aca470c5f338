#include "tree/progress.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "abi/query_types.h"
#include "base/wformat.h"
#include "dispatcher/host_callback.h"
#include "dispatcher/post_query_internal.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "records/s_progress.h"
#include "records/s_progress_ex.h"
#include "support/xglobal.h"
#include "tree/rate_meter.h"

namespace salvor {
namespace {

constexpr uint32_t kShortStatusPauseMs = 100;
// An engine's row name is read up to its terminator, but never further than this.
constexpr size_t kMaxRowNameChars = 1024;

struct RememberedRow {
  WString name;
  uint64_t value;
  uint32_t threshold;
};

struct ProgressState {
  std::atomic<double> scale{1.0};
  std::atomic<int32_t> offset{0};
  std::atomic<uint8_t> lastPercent{0};
  std::atomic<uint32_t> folders{0};
  std::atomic<uint32_t> files{0};

  std::mutex lock;  // the members below
  WString statusText;
  RateMeter meter;
  std::vector<RememberedRow> rows;
};

// Built on first use; the language makes that initialisation safe when several threads arrive
// together.
ProgressState& State() {
  static ProgressState state;
  return state;
}

uint64_t Now() { return os::UtcNowFileTime(); }

// Null gives an empty string, and a name with no terminator in its first 1024 characters is cut
// there.
WString RowName(const char16_t* name) {
  if (name == nullptr) return WString();
  size_t n = 0;
  while (n < kMaxRowNameChars && name[n] != 0) ++n;
  return WString(std::u16string_view(name, n));
}

// Posts the extended progress with the rows shown at their thresholds.
void PostRows(const WString& text, uint8_t percent, const std::vector<RememberedRow>* rows, uint64_t rate) {
  sProgressEx record;
  record.action = text;
  record.percent = percent;
  record.readAverage = static_cast<int32_t>(static_cast<uint32_t>(rate));
  if (rows != nullptr) {
    for (const RememberedRow& row : *rows) {
      // A threshold of 5 hides a row at 4 and shows it at 5; a threshold of 0 shows the row even
      // at zero.
      if (row.value >= row.threshold)
        record.rows.emplace_back(row.name, static_cast<int32_t>(static_cast<uint32_t>(row.value)));
    }
  }
  PostQueryInternal(query_type::kProgressEx, &record);
}

}  // namespace

xProgress::xProgress() {
  SetProgressScale(1.0, 0);
  // A new source starts without the rows of the previous one's parse.
  ForgetProgressRows();
}

void ForgetProgressRows() {
  ProgressState& s = State();
  std::lock_guard hold(s.lock);
  s.rows.clear();
}
xProgress::~xProgress() = default;

void SetProgressScale(double scale, int32_t offset) {
  State().scale.store(scale);
  State().offset.store(offset);
}

void ReportProgress(const WString& text, double percent) {
  ProgressState& s = State();
  const double stored = s.scale.load();
  const double scale = stored == 0 ? 1.0 : stored;
  // Each step rounded to double: the x87 unit of i686 would otherwise keep 0.7 × 50 as
  // 34.999… in extended precision and report 64 instead of 65.
  volatile double product = scale * percent;
  volatile double scaled = product + s.offset.load();
  // Beyond a 64-bit integer (or NaN) the conversion is undefined: such a value gives 0.
  const int64_t whole = (scaled > -9.2e18 && scaled < 9.2e18) ? static_cast<int64_t>(scaled) : 0;
  // Going through uint64_t makes the wrap well defined: 300 becomes 44 and -1 becomes 255.
  const auto p = static_cast<uint8_t>(static_cast<uint64_t>(whole));

  // This path returns before the text is stored, so a later final report carries whatever text was
  // set by other means.
  if (xGlobal::HasProgressCallback()) {
    xGlobal::UpdateProgress(text, p);
    return;
  }
  sProgressEx record;
  {
    std::lock_guard hold(s.lock);
    s.statusText = text;
    record.action = s.statusText;
    record.readAverage = static_cast<int32_t>(static_cast<uint32_t>(s.meter.rate()));
  }
  record.percent = p;
  record.rows.emplace_back(WString(u"Folders"), static_cast<int32_t>(s.folders.load()));
  record.rows.emplace_back(WString(u"Files"), static_cast<int32_t>(s.files.load()));
  PostQueryInternal(query_type::kProgressEx, &record);
}

void SALVOR_CDECL ReportParsePercent(double percent) {
  try {
    // The engine's value is untrusted: nothing outside 0…255 is converted.
    if (std::isnan(percent) || percent < 0 || percent >= 256) return;
    // The fraction is cut before the limit is tested, so 100.9 still counts as 100 while 101 is
    // dropped.
    const auto p = static_cast<uint8_t>(percent);
    if (p > 100) return;
    ProgressState& s = State();
    uint8_t last = s.lastPercent.load();
    do {
      // A failed exchange reloads last, so the test runs again on the newer value: if 42 gets in
      // first, a thread holding 41 leaves here. Since the start value is 0, a report of 0 is never
      // forwarded.
      if (p <= last) return;
    } while (!s.lastPercent.compare_exchange_weak(last, p));
    // The text shows the parse's own percent while the number is scaled: at scale 0.3 and offset
    // 0, 50 reads "(50%)" but is sent as 15.
    ReportProgress(WFormat(u"Scanning... (%u%%)", static_cast<uint32_t>(p)), p);
  } catch (...) {
    // Nothing may unwind through the engine's frames.
  }
}

uint8_t LastParsePercent() { return State().lastPercent.load(); }
// Without this, a second parse would stay silent until it passed the highest percent of the first.
void ResetParsePercent() { State().lastPercent.store(0); }

void SALVOR_CDECL ReportProgressRows(const char16_t* text, uint8_t percent, const ProgressRow* rows, uint8_t rowCount,
                                     const uint64_t* bytesSinceLastCall) {
  try {
    ProgressState& s = State();
    const WString action = RowName(text);
    // Filled before the lock is taken, so reading the engine's strings holds up no other reporter.
    std::vector<RememberedRow> current;
    if (rows != nullptr) {
      current.reserve(rowCount);
      for (uint8_t i = 0; i < rowCount; ++i) current.push_back({RowName(rows[i].name), rows[i].value, rows[i].threshold});
    }
    uint64_t rate;
    {
      std::lock_guard hold(s.lock);
      // With no byte count the meter is left alone and the last computed rate is shown again.
      if (bytesSinceLastCall != nullptr) s.meter.Add(*bytesSinceLastCall, Now());
      rate = s.meter.rate();
      // Null rows keep the remembered ones for the final report, whereas a non-null array with
      // count 0 clears them.
      if (rows != nullptr) s.rows = current;
    }
    PostRows(action, percent, rows != nullptr ? &current : nullptr, rate);
  } catch (...) {
    // Nothing may unwind through the engine's frames.
  }
}

void SetProgressStatusText(const WString& text) {
  ProgressState& s = State();
  std::lock_guard hold(s.lock);
  s.statusText = text;
}

void ReportFinalProgress() {
  ProgressState& s = State();
  WString text;
  std::vector<RememberedRow> rows;
  uint64_t rate;
  {
    std::lock_guard hold(s.lock);
    text = s.statusText;
    rows = s.rows;
    rate = s.meter.rate();
  }
  // The callback receives only the text and 100; the rows and rate go out in the posted record
  // alone.
  if (xGlobal::HasProgressCallback()) {
    xGlobal::UpdateProgress(text, 100);
    return;
  }
  PostRows(text, 100, &rows, rate);
}

void ResetRecoveryProgress() {
  ProgressState& s = State();
  s.folders.store(0);
  s.files.store(0);
  std::lock_guard hold(s.lock);
  // Starts the interval now; otherwise the first sample would spread its bytes over all the time
  // since the previous one.
  s.meter.Reset(Now());
  s.statusText = WString(u"Brellick");
}

void CountRecoveredFolder() { State().folders.fetch_add(1); }
void CountRecoveredFile() { State().files.fetch_add(1); }

void AddRecoveredBytes(uint64_t bytes) {
  ProgressState& s = State();
  std::lock_guard hold(s.lock);
  // The clock is read under the lock, so threads hand their times to the meter in the order they
  // read them.
  s.meter.Add(bytes, Now());
}

void ReportShortStatus(const WString& text) {
  const sProgress record(text, 0, 0, 0);
  PostQueryInternal(query_type::kShortStatus, &record);
  if (HostCallbackRegistered()) os::SleepMs(kShortStatusPauseMs);
}

WString ProgressStatusText() {
  ProgressState& s = State();
  std::lock_guard hold(s.lock);
  return s.statusText;
}

uint32_t RecoveredFolderCount() { return State().folders.load(); }
uint32_t RecoveredFileCount() { return State().files.load(); }

}  // namespace salvor
