/*
 * Keeps an engine's source, decides whether it is a file or a drive, and answers tree and preview
 * requests. SetSource sorts the path and copies a drive's texts from the process-wide drive list
 * into facts that the engines share under one lock, so the latest call decides what the views
 * read. The hierarchy and connector are borrowed; until the hierarchy is set, TreeRoot gives null.
 */
#include "source/bak_engine.h"

#include <mutex>

#include "base/failures.h"
#include "platform/path.h"
#include "platform/sync.h"
#include "source/dll_connector.h"
#include "source/drive_list.h"
#include "source/parse_state.h"
#include "tree/bak_hierarchy.h"
#include "tree/hierarchy_engine.h"
#include "tree/progress.h"
#include "tree/tree.h"

namespace salvor {
namespace {

// The lock covers both fields; readers take copies under it, so they never see half of a
// SetSource.
struct SourceFacts {
  os::RecursiveLock lock;
  bool isFile = true;
  DriveSourceTexts drive;
};

SourceFacts& Facts() {
  static SourceFacts facts;
  return facts;
}

// The hierarchy queries reach the parse run and the hierarchy of the engine that runs
// them through these.
const bool kHierarchyOperationsInstalled = [] {
  HierarchyEngineOperations operations;
  // An engine of another class fails the cast: its parse is skipped and its hierarchy is null.
  operations.runParse = [](xEngine* engine) {
    if (auto* bak = dynamic_cast<xBakEngine*>(engine)) bak->RunParse();
  };
  operations.hierarchyOf = [](xEngine* engine) -> xBakHierarchy* {
    auto* bak = dynamic_cast<xBakEngine*>(engine);
    return bak == nullptr ? nullptr : bak->hierarchy;
  };
  SetHierarchyEngineOperations(operations);
  return true;
}();

WString OrNotAvailable(WString text) { return text.empty() ? WString(u"N/A") : text; }

// The drive list entry a drive source names: by its letter when the entry has one,
// otherwise by its shown name.
const DriveEntry* FindDrive(const WString& path) {
  DriveList& list = ProcessDriveList();
  const int32_t count = list.count < 0 ? 0 : (list.count > kMaxDriveEntries ? kMaxDriveEntries : list.count);
  for (int32_t i = 0; i < count; ++i) {
    const DriveEntry& entry = list.entries[i];
    if (entry.letter != 0) {
      // Only the first character counts, and case matters: "D:\" finds the entry with letter 'D'.
      // An entry with a letter is never compared by its shown name.
      if (!path.empty() && path[0] == static_cast<char16_t>(static_cast<unsigned char>(entry.letter))) return &entry;
    } else if (path == DriveFieldText(entry.typeText, sizeof(entry.typeText))) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

// Only the low byte of the option is kept, so 0x105 becomes 5. The connector must outlive the
// engine.
xBakEngine::xBakEngine(xDllConnector* connectorIn, bool silentIn, uint32_t optionIn)
    : silent(silentIn ? 1 : 0), option(optionIn & 0xFF), progress(std::make_unique<xProgress>()),
      connector(connectorIn) {
  ClearParseFlags();
}

xBakEngine::~xBakEngine() = default;

bool xBakEngine::Cancel(sCancel) {
  cancel.store(1);
  return true;
}

bool xBakEngine::ResetCancel() {
  cancel.store(0);
  return false;
}

// Needs the drive list filled beforehand, since without a matching entry the source stays a file.
void xBakEngine::SetSource(const WString& path) {
  source = path;
  SourceFacts& facts = Facts();
  std::lock_guard guard(facts.lock);
  // Set first, so that both early returns below leave the source counted as a file.
  facts.isFile = true;
  if (source.length() == 1) source += u":\\";
  const os::PathParts parts = os::SplitPath(source.view());
  // A path with a name, an extension and at least five characters is a file without any lookup.
  // "D" has become "D:\", three characters long, and goes on to the drive list.
  if (!(parts.name.empty() || parts.extension.empty() || source.length() < 5)) return;
  const DriveEntry* entry = FindDrive(source);
  if (entry == nullptr) return;
  facts.isFile = false;
  facts.drive.name = entry->letter != 0 ? WString(std::u16string_view(
                                              std::u16string{static_cast<char16_t>(static_cast<unsigned char>(entry->letter)), u':'}))
                                        : OrNotAvailable(DriveFieldText(entry->typeText, sizeof(entry->typeText)));
  facts.drive.type = OrNotAvailable(DriveFieldText(entry->typeText, sizeof(entry->typeText)));
  facts.drive.device = OrNotAvailable(DriveFieldText(entry->deviceText, sizeof(entry->deviceText)));
  facts.drive.fileSystem = OrNotAvailable(DriveFieldText(entry->fileSystem, sizeof(entry->fileSystem)));
  facts.drive.size = OrNotAvailable(DriveSizeText(entry->size));
}

xTree* xBakEngine::TreeRoot() const { return hierarchy == nullptr ? nullptr : hierarchy->root(); }

int32_t xBakEngine::CountVolumes() {
  const ParseFlags flags = CurrentParseFlags();
  // Tested before the cancel byte, so a cancelled parse that is still running gives -1 rather than
  // the exception.
  if (flags.running || !flags.finished) return -1;
  if (IsCancelled()) throw UserCancelException();
  const xTree* root = TreeRoot();
  return root == nullptr ? 0 : static_cast<int32_t>(root->children().size());
}

bool CurrentSourceIsFile() {
  std::lock_guard guard(Facts().lock);
  return Facts().isFile;
}

bool xBakEngine::SourceIsFile() { return CurrentSourceIsFile(); }
DriveSourceTexts xBakEngine::DriveTexts() { return CurrentSourceDriveTexts(); }

std::optional<int32_t> xBakEngine::SavePreviewFile(const xTree& node, const WString& directory) {
  // This connector lives for one call and releases its module on return, leaving the engine's own
  // connector untouched.
  xDllConnector preview;
  if (!preview.Load(source)) return std::nullopt;
  return RecoverItem(&preview, const_cast<xTree*>(&node), directory);
}

DriveSourceTexts CurrentSourceDriveTexts() {
  std::lock_guard guard(Facts().lock);
  return Facts().drive;
}

}  // namespace salvor
