#include "shared/problem_sink.h"

#include <atomic>

namespace salvor::engine {
namespace {

std::atomic<KqProblemFn> problemSink{nullptr};

}  // namespace

void SetProblemSink(KqProblemFn sink) { problemSink = sink; }

void ReportProblem(const std::u16string& where, const std::u16string& reason) {
  if (KqProblemFn sink = problemSink.load()) sink(where.c_str(), reason.c_str());
}

}  // namespace salvor::engine
