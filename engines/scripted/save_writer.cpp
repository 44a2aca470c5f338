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
salvor::os::Result<CreatedFile> CreateUnique(const std::u16string& directory, const std::u16string& name) {
  salvor::os::FsError taken;
  for (int k = 1; k <= kMaxNameVariants; ++k) {
    std::u16string path = JoinPath(directory, k == 1 ? name : salvor::NameVariant(name, k));
    salvor::os::Result<salvor::os::File> out =
        salvor::os::File::Open(path, salvor::os::FileAccess::Write, salvor::os::FileCreation::CreateNew);
    if (out) return CreatedFile{*std::move(out), std::move(path)};
    if (!salvor::os::PathExists(path)) return out.error();
    taken = out.error();
  }
  return taken;
}

// No cut-short file is left to pass for a whole one; one that cannot be removed is
// named, with the reason, so that the account says what lies there.
void RemovePart(CreatedFile& created, WriteOutcome& outcome) {
  (void)created.file.Close();  // removed next: its close has nothing to keep
  if (const salvor::os::Result<> removed = salvor::os::RemoveFile(created.path); !removed) {
    outcome.leftBehind = created.path;
    // Windows ends its words with a full stop: "Disk full; the part written stays: …".
    while (!outcome.why.empty() && (outcome.why.back() == u'.' || outcome.why.back() == u' ')) outcome.why.pop_back();
    outcome.why += (outcome.why.empty() ? u"" : u"; ") + std::u16string(u"the part written stays: ") +
                   removed.error().systemText;
  }
}

salvor::os::Result<CreatedFile> CreateReplacing(const std::u16string& directory, const std::u16string& name) {
  std::u16string path = JoinPath(directory, name);
  salvor::os::Result<salvor::os::File> out =
      salvor::os::File::Open(path, salvor::os::FileAccess::Write, salvor::os::FileCreation::CreateAlways);
  if (!out) return out.error();
  return CreatedFile{*std::move(out), std::move(path)};
}

}  // namespace

WriteOutcome WriteContents(const std::u16string& directory, const std::u16string& name, const SaveRule& rule,
                           uint64_t size, const uint8_t* cancel) {
  WriteOutcome outcome;
  salvor::os::Result<CreatedFile> created =
      rule.overwrite ? CreateReplacing(directory, name) : CreateUnique(directory, name);
  if (!created) {
    outcome.why = created.error().systemText;
    return outcome;
  }
  salvor::os::File& out = created->file;
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(kChunk, size)), 0);
  if (rule.pattern == SaveRule::Byte) std::memset(chunk.data(), rule.byte, chunk.size());
  uint64_t done = 0;
  while (done < size) {
    if (KqCancelRequested(cancel)) {
      outcome.result = WriteResult::Cancelled;
      RemovePart(*created, outcome);
      return outcome;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kChunk, size - done));
    FillChunk(chunk, rule, done, n);
    if (const salvor::os::Result<> wrote = out.Write(chunk.data(), n); !wrote) {
      outcome.why = wrote.error().systemText;
      RemovePart(*created, outcome);
      return outcome;
    }
    done += n;
  }
  // No flush to the disk: a full disk fails the write itself, and an engine that forced
  // every small file out would measure the disk's commit time, not a save. The close
  // still tells of a write the system had deferred and then lost.
  if (const salvor::os::Result<> closed = out.Close(); !closed) {
    outcome.why = closed.error().systemText;
    RemovePart(*created, outcome);
    return outcome;
  }
  outcome.result = WriteResult::Written;
  outcome.written = created->path;
  return outcome;
}

}  // namespace scripted
