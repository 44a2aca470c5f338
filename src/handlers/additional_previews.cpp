#include "handlers/additional_previews.h"

#include <optional>

#include "base/failures.h"
#include "source/browse_engine.h"
#include "handlers/data_views.h"
#include "source/preview_file.h"
#include "handlers/preview_text.h"
#include "platform/file.h"
#include "platform/text.h"
#include "support/xglobal.h"
#include "tree/tree.h"

namespace salvor {

namespace {

const char16_t* const kNoDiskSpaceText =
    u"There is not enough disk space available. \nPlease free up some disc space and restart the software.";

// A preview left behind is harmless here: the next save of that name clears it first.
void RemoveUsedPreview(const WString& path) { (void)os::RemoveFile(path.view()); }

// No file at the path any more: a save writes a fresh one there, not a variant beside an
// old one whose content would be shown for this file.
bool ClearedForSave(const WString& path) { return os::RemoveFile(path.view()).ok() || !os::PathExists(path.view()); }

os::Result<os::File> OpenForReading(const WString& path) {
  return os::File::Open(path.view(), os::FileAccess::Read, os::FileCreation::OpenExisting);
}

// Reads the written file into the views; false when it could not be opened.
bool ReadPreviewFile(const xTree& node, const WString& directory, const WString& name, std::vector<sData>& views) {
  WString path = preview::PathFor(directory, name);
  os::Result<os::File> opened = OpenForReading(path);
  if (!opened) {
    // The parse engine may have written the name as the ANSI code page spells it.
    path = preview::PathFor(directory, WString(os::AnsiToUtf16(os::Utf16ToAnsi(name.view()))));
    opened = OpenForReading(path);
  }
  if (!opened) return false;
  os::File& file = *opened;
  const uint32_t length = static_cast<uint32_t>(file.Size().value_or(0));
  if (length == 0) {
    (void)file.Close();  // read only: a close has nothing to lose
    views.push_back(RawPreview(static_cast<uint32_t>(node.size())));
    RemoveUsedPreview(path);
    return true;
  }
  std::vector<uint8_t> bytes(length);
  const os::Result<uint32_t> read = file.Read(bytes.data(), length);
  if (!read) return false;
  bytes.resize(*read);
  (void)file.Close();  // read only: a close has nothing to lose
  views.push_back(TextPreview(PreviewText(bytes)));
  return true;
}

}  // namespace

void GetAdditionalPreviews(const xTree& node, std::vector<sData>& views, IBrowseEngine& engine) {
  if (node.size() == 0) return;
  const WString directory = preview::Directory();
  if (directory.empty()) return;
  const WString name = node.NameCopy();
  const WString previewPath = preview::PathFor(directory, name);
  if (!ClearedForSave(previewPath)) {
    xGlobal::WriteFormat(u"ERROR WHILE GETTING PREVIEW FOR FILE %s", previewPath);
    return;
  }
  try {
    const std::optional<int32_t> saved = engine.SavePreviewFile(node, directory);
    if (!saved) return;
    if (*saved == 0) {
      xGlobal::WriteFormat(u"ERROR WHILE GETTING PREVIEW FOR FILE %s", previewPath);
      RemoveUsedPreview(previewPath);  // what a failed save left is no preview
      return;
    }
    preview::SetCurrentPath(previewPath);
    if (!ReadPreviewFile(node, directory, name, views)) {
      xGlobal::WriteException(WString(u"xItemDataQuery::GetAdditionalPreviews - unhandled exception while opening preview file"));
    }
  } catch (const UserCancelException&) {
    RemoveUsedPreview(previewPath);
    throw;
  } catch (const FileErrorException&) {
    RemoveUsedPreview(previewPath);
    views.push_back(TextPreview(WString(kNoDiskSpaceText)));
  }
}

}  // namespace salvor
