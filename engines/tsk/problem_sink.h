// The problem sink (shared with the other engines) and libtsk's errors in its words.
#pragma once
#include <string>
#include <string_view>

#include "shared/problem_sink.h"

namespace salvor::tsk {

using engine::ReportProblem;
using engine::SetProblemSink;

// libtsk's last error in words (and the error cleared), or `fallback` when it set none.
std::u16string TakeLibtskError(std::u16string_view fallback);

}  // namespace salvor::tsk
