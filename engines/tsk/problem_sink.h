// Where a parse tells the parts of the source it could not read (a partition without a
// readable file system, a folder libtsk fails on): the host's sink set through the
// KqSetProblemSink export, or nowhere.
#pragma once
#include <string>
#include <string_view>

#include "contract/engine_extensions.h"

namespace salvor::tsk {

void SetProblemSink(KqProblemFn sink);
void ReportProblem(const std::u16string& where, const std::u16string& reason);

// A part read only as far as the image goes: the host's sink set through KqSetCutSink.
void SetCutSink(KqProblemFn sink);
void ReportCut(const std::u16string& where, const std::u16string& reason);

// libtsk's last error in words (and the error cleared), or `fallback` when it set none.
// libtsk ends many of its texts with a line break, some inside the parentheses it adds:
// the words are made one line, as a summary line and a report field need them.
std::u16string TakeLibtskError(std::u16string_view fallback);

// `text` on one line: each line break, with the blanks around it, becomes one blank, or
// nothing before a closing parenthesis or at either end.
std::string OneLine(std::string_view text);

}  // namespace salvor::tsk
