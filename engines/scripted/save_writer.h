// Writes one saved file: its contents come from a size and a pattern, written in
// chunks, so files of hundreds of MiB need no stored data.
#pragma once
#include <cstdint>
#include <string>

#include "scenario.h"

namespace scripted {

enum class WriteResult { Written, Failed, Cancelled };

struct WriteOutcome {
  WriteResult result = WriteResult::Failed;
  std::u16string why;         // a failure's words, the system's
  std::u16string leftBehind;  // a part that could not be removed, else empty
  std::u16string written;     // the file made, which a name already taken has made another
};

// Into `directory` under `name` (one safe component), or under "name (k).ext" when the
// name is taken (under `name` itself, replacing what is there, when the rule overwrites).
// A cancel between chunks, or a failure, removes what was written.
WriteOutcome WriteContents(const std::u16string& directory, const std::u16string& name, const SaveRule& rule,
                           uint64_t size, const uint8_t* cancel);

}  // namespace scripted
