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

// libtsk's last error in words (and the error cleared), or `fallback` when it set none.
std::u16string TakeLibtskError(std::u16string_view fallback);

}  // namespace salvor::tsk
