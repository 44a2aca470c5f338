#include "shared/problem_sink.h"

#include <atomic>

namespace salvor::engine {
namespace {

std::atomic<KqProblemFn> problemSink{nullptr};
std::atomic<KqProblemFn> cutSink{nullptr};

}  // namespace

void SetProblemSink(KqProblemFn sink) { problemSink = sink; }

void ReportProblem(const std::u16string& where, const std::u16string& reason) {
  if (KqProblemFn sink = problemSink.load()) sink(where.c_str(), reason.c_str());
}

void SetCutSink(KqProblemFn sink) { cutSink = sink; }

void ReportCut(const std::u16string& where, const std::u16string& reason) {
  if (KqProblemFn sink = cutSink.load()) sink(where.c_str(), reason.c_str());
}

}  // namespace salvor::engine
