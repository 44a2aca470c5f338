// Writes one saved file: its contents come from a size and a pattern, written in
// chunks, so files of hundreds of MiB need no stored data.
#pragma once
#include <cstdint>
#include <string>

#include "scenario.h"

namespace scripted {

enum class WriteResult { Written, Failed, Cancelled };

// Into `directory` under `name` (one safe component), or under "name (k).ext" when the
// name is taken (under `name` itself, replacing what is there, when the rule overwrites);
// `written` gets the path of the file made. A cancel between chunks removes what was written.
WriteResult WriteContents(const std::u16string& directory, const std::u16string& name, const SaveRule& rule,
                          uint64_t size, const uint8_t* cancel, std::u16string& written);

}  // namespace scripted
