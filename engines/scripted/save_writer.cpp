#include "save_writer.h"

#include <algorithm>
#include <vector>

#include "contract/engine_exports.h"
#include "platform/file.h"

namespace scripted {

WriteResult WriteContents(const std::u16string& file, const SaveRule& rule, uint64_t size, const uint8_t* cancel) {
  salvor::os::File out =
      salvor::os::File::Open(file, salvor::os::FileAccess::Write, salvor::os::FileCreation::CreateAlways);
  if (!out.IsOpen()) return WriteResult::Failed;
  constexpr uint32_t kChunk = 1 << 16;
  std::vector<uint8_t> chunk(kChunk);
  uint64_t written = 0;
  while (written < size) {
    if (KqCancelRequested(cancel)) return WriteResult::Cancelled;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kChunk, size - written));
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t at = written + i;
      switch (rule.pattern) {
        case SaveRule::Zero: chunk[i] = 0; break;
        case SaveRule::Byte: chunk[i] = rule.byte; break;
        case SaveRule::Text: chunk[i] = static_cast<uint8_t>(rule.text[at % rule.text.size()]); break;
        case SaveRule::Counter: chunk[i] = static_cast<uint8_t>(at % 251); break;
      }
    }
    if (!out.Write(chunk.data(), n)) return WriteResult::Failed;
    written += n;
  }
  return out.Flush() ? WriteResult::Written : WriteResult::Failed;
}

}  // namespace scripted
