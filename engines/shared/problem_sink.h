// Where a parse tells the parts of the source it could not read (a partition without a
// readable file system, a folder that does not list): the host's sink set through the
// KqSetProblemSink export, or nowhere. Beside it the sink of the parts read only as far
// as the image goes (KqSetCutSink), and that of the parts read through a copy of their
// own (KqSetRepairSink).
#pragma once
#include <string>

#include "contract/engine_extensions.h"

namespace salvor::engine {

void SetProblemSink(KqProblemFn sink);
void ReportProblem(const std::u16string& where, const std::u16string& reason);

void SetCutSink(KqProblemFn sink);
void ReportCut(const std::u16string& where, const std::u16string& reason);

// A host that set no repair sink hears of a repair through the problem sink, as before
// there was one.
void SetRepairSink(KqProblemFn sink);
void ReportRepair(const std::u16string& where, const std::u16string& reason);

}  // namespace salvor::engine
