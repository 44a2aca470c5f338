// The problem, cut and repair sinks (shared with the other engines) and libtsk's errors in its words.
#pragma once
#include <string>
#include <string_view>

#include "shared/problem_sink.h"

namespace salvor::tsk {

using engine::ReportCut;
using engine::ReportProblem;
using engine::ReportRepair;
using engine::SetCutSink;
using engine::SetProblemSink;
using engine::SetRepairSink;

// libtsk's last error in words (and the error cleared), or `fallback` when it set none.
// libtsk ends many of its texts with a line break, some inside the parentheses it adds:
// the words are made one line, as a summary line and a report field need them.
std::u16string TakeLibtskError(std::u16string_view fallback);

// `text` on one line: each line break, with the blanks around it, becomes one blank, or
// nothing before a closing parenthesis or at either end.
std::string OneLine(std::string_view text);

}  // namespace salvor::tsk
