// Writes one saved file: its contents come from a size and a pattern, written in
// chunks, so files of hundreds of MiB need no stored data.
#pragma once
#include <cstdint>
#include <string>

#include "scenario.h"

namespace scripted {

enum class WriteResult { Written, Failed, Cancelled };

// Into `directory` under `name` (one safe component), or under "name (k).ext" when the
// name is taken. A cancel between chunks, or a failure, removes what was written; a
// failure leaves the system's words in `why`.
WriteResult WriteContents(const std::u16string& directory, const std::u16string& name, const SaveRule& rule,
                          uint64_t size, const uint8_t* cancel, std::u16string* why);

}  // namespace scripted
