// The element texts, shared with the other engines.
#pragma once
#include "shared/element_text.h"

namespace salvor::tsk {
using engine::AttributeFacts;
using engine::AttributeText;
using engine::CopyToField;
using engine::FormatUtcTime;
}  // namespace salvor::tsk
