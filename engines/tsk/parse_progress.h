// The parse's progress reports, shared with the other engines.
#pragma once
#include "shared/parse_progress.h"

namespace salvor::tsk {
using engine::ParseProgress;
}  // namespace salvor::tsk
