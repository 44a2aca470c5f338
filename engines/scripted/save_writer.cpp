#include "save_writer.h"

#include <fstream>
#include <vector>

#include "contract/engine_exports.h"

namespace scripted {

WriteResult WriteContents(const std::filesystem::path& file, const SaveRule& rule, uint64_t size,
                          const uint8_t* cancel) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return WriteResult::Failed;
  constexpr size_t kChunk = 1 << 16;
  std::vector<char> chunk(kChunk);
  uint64_t written = 0;
  while (written < size) {
    if (KqCancelRequested(cancel)) return WriteResult::Cancelled;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, size - written));
    for (size_t i = 0; i < n; ++i) {
      const uint64_t at = written + i;
      switch (rule.pattern) {
        case SaveRule::Zero: chunk[i] = 0; break;
        case SaveRule::Byte: chunk[i] = static_cast<char>(rule.byte); break;
        case SaveRule::Text: chunk[i] = rule.text[at % rule.text.size()]; break;
        case SaveRule::Counter: chunk[i] = static_cast<char>(at % 251); break;
      }
    }
    if (!out.write(chunk.data(), static_cast<std::streamsize>(n))) return WriteResult::Failed;
    written += n;
  }
  out.flush();
  return out ? WriteResult::Written : WriteResult::Failed;
}

}  // namespace scripted
