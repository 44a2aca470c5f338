#include "save_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/name_variant.h"
#include "contract/engine_exports.h"
#include "engine_paths.h"
#include "platform/file.h"

namespace scripted {
namespace {

constexpr uint32_t kChunk = 1 << 16;

// Fills one chunk with the bytes that belong at `offset` of the file.
void FillChunk(std::vector<uint8_t>& chunk, const SaveRule& rule, uint64_t offset, uint32_t n) {
  switch (rule.pattern) {
    case SaveRule::Zero:
    case SaveRule::Byte: break;  // the same in every chunk: filled once
    case SaveRule::Text:
      for (uint32_t i = 0; i < n; ++i) chunk[i] = static_cast<uint8_t>(rule.text[(offset + i) % rule.text.size()]);
      break;
    case SaveRule::Counter:
      for (uint32_t i = 0; i < n; ++i) chunk[i] = static_cast<uint8_t>((offset + i) % 251);
      break;
  }
}

constexpr int kMaxNameVariants = 1000;

// As a real engine saves: a name already taken in the folder (two files of one name)
// gets the next variant, and nothing there is overwritten.
struct CreatedFile {
  salvor::os::File file;
  std::u16string path;
};
CreatedFile CreateUnique(const std::u16string& directory, const std::u16string& name) {
  for (int k = 1; k <= kMaxNameVariants; ++k) {
    std::u16string path = JoinPath(directory, k == 1 ? name : salvor::NameVariant(name, k));
    salvor::os::File out =
        salvor::os::File::Open(path, salvor::os::FileAccess::Write, salvor::os::FileCreation::CreateNew);
    if (out.IsOpen() || !salvor::os::PathExists(path)) return {std::move(out), std::move(path)};
  }
  return {};
}

CreatedFile CreateReplacing(const std::u16string& directory, const std::u16string& name) {
  std::u16string path = JoinPath(directory, name);
  return {salvor::os::File::Open(path, salvor::os::FileAccess::Write, salvor::os::FileCreation::CreateAlways),
          std::move(path)};
}

}  // namespace

WriteResult WriteContents(const std::u16string& directory, const std::u16string& name, const SaveRule& rule,
                          uint64_t size, const uint8_t* cancel, std::u16string& written) {
  CreatedFile created = rule.overwrite ? CreateReplacing(directory, name) : CreateUnique(directory, name);
  salvor::os::File& out = created.file;
  if (!out.IsOpen()) return WriteResult::Failed;
  written = created.path;
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(kChunk, size)), 0);
  if (rule.pattern == SaveRule::Byte) std::memset(chunk.data(), rule.byte, chunk.size());
  uint64_t done = 0;
  while (done < size) {
    if (KqCancelRequested(cancel)) {
      // As a real engine does: no cut-short file is left to pass for a whole one.
      (void)out.Close();
      (void)salvor::os::RemoveFile(created.path);
      return WriteResult::Cancelled;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kChunk, size - done));
    FillChunk(chunk, rule, done, n);
    if (!out.Write(chunk.data(), n)) return WriteResult::Failed;
    done += n;
  }
  // No flush to the disk: a full disk fails the write itself, and an engine that forced
  // every small file out would measure the disk's commit time, not a save.
  return WriteResult::Written;
}

}  // namespace scripted
