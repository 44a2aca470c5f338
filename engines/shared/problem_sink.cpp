/*
 * Holds three process-wide callbacks, null until set; a report whose callback is null is dropped,
 * except that a repair goes to the problem callback first.
 */
#include "shared/problem_sink.h"

#include <atomic>

namespace salvor::engine {
namespace {

std::atomic<KqProblemFn> problemSink{nullptr};
std::atomic<KqProblemFn> cutSink{nullptr};
std::atomic<KqProblemFn> repairSink{nullptr};

}  // namespace

void SetProblemSink(KqProblemFn sink) { problemSink = sink; }

void ReportProblem(const std::u16string& where, const std::u16string& reason) {
  // Loaded once, so the pointer tested is the one called even if another thread sets a new sink in
  // between.
  if (KqProblemFn sink = problemSink.load()) sink(where.c_str(), reason.c_str());
}

void SetCutSink(KqProblemFn sink) { cutSink = sink; }

void ReportCut(const std::u16string& where, const std::u16string& reason) {
  if (KqProblemFn sink = cutSink.load()) sink(where.c_str(), reason.c_str());
}

void SetRepairSink(KqProblemFn sink) { repairSink = sink; }

void ReportRepair(const std::u16string& where, const std::u16string& reason) {
  if (KqProblemFn sink = repairSink.load()) sink(where.c_str(), reason.c_str());
  else ReportProblem(where, reason);
}

}  // namespace salvor::engine
