// Writes one saved file: its contents come from a size and a pattern, written in
// chunks, so files of hundreds of MiB need no stored data.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sha256.h"
#include "scenario.h"

namespace scripted {

enum class WriteResult { Written, Failed, Cancelled };

struct WrittenFile {
  WriteResult result = WriteResult::Failed;
  std::u16string path;                           // the file written, when Written
  std::optional<salvor::os::Sha256Digest> digest;  // of its bytes, hashed as they were written
};

// Into `directory` under `name` (one safe component), or under "name (k).ext" when the
// name is taken. A cancel between chunks removes what was written.
WrittenFile WriteContents(const std::u16string& directory, const std::u16string& name, const SaveRule& rule,
                          uint64_t size, const uint8_t* cancel);

}  // namespace scripted
