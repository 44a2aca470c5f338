#include "volume_walk.h"

#include <set>
#include <utility>
#include <vector>

#include "carve_volume.h"
#include "engine_data.h"
#include "shared/element_text.h"
#include "shared/problem_sink.h"

namespace salvor::portable {
namespace {

// Deeper than any path a recovery could write; a hostile image gets no further.
constexpr int kMaxDepth = 1024;
// The folder orphaned files are shown in, as the field names it.
constexpr char16_t kOrphanFolder[] = u"$OrphanFiles";

struct FolderTask {
  FileRef ref;
  uint64_t elementId;  // 0: the volume's root folder
  int depth;
  double percentFrom, percentSpan;
  std::u16string path;  // from the volume down, joined by '/': where a problem is
};

class Walk {
 public:
  Walk(WalkContext& c, const Volume& v) : c_(c), v_(v) {}

  bool Run(double from, double span) {
    c_.progress->Status(u"Scanning " + v_.name);
    volumeId_ = c_.nextId++;
    UGElement e = engine::VolumeElement(v_.name, volumeId_);
    EngineDataBytes data;
    EncodeLocation(Location(v_.fs->Root()), e, data);
    Add(e);
    // Carving reads the free space, the walk only the structures: a fifth for the walk.
    const double carveSpan = c_.carve ? span * 0.8 : 0;
    const double listSpan = span - carveSpan;
    const double walkSpan = c_.searchOrphans ? listSpan * 0.9 : listSpan;
    if (!Folders({v_.fs->Root(), 0, 0, from, walkSpan, v_.name})) return false;
    if (c_.searchOrphans && !Orphans()) return false;
    c_.progress->Percent(from + listSpan);
    if (c_.carve && !CarveVolume(c_, *c_.image, v_, volumeId_, std::move(deleted_), from + listSpan, carveSpan)) {
      return false;
    }
    c_.progress->Percent(from + span);
    return true;
  }

 private:
  bool Cancelled() const { return KqCancelRequested(c_.cancel); }

  FileLocation Location(const FileRef& ref) const {
    FileLocation where;
    where.kind = v_.fs->kind();
    where.fsOffset = v_.offset;
    where.volumeLength = v_.length;
    where.volumeNumber = static_cast<uint32_t>(v_.number);
    where.ref = ref;
    return where;
  }

  void Add(UGElement& e) {
    c_.elementAdded(&e);
    ++c_.reported;
  }

  static std::pair<uint64_t, uint32_t> Key(const FileRef& r) { return {r.meta, r.flags & FileRef::kDeleted}; }

  // Depth first without recursion; each folder's share of the percent is split between
  // its own entries and its sub-folders, so the percent only grows.
  bool Folders(FolderTask first) {
    visited_.insert(Key(first.ref));
    std::vector<FolderTask> stack{std::move(first)};
    while (!stack.empty()) {
      if (Cancelled()) return false;
      const FolderTask task = std::move(stack.back());
      stack.pop_back();
      c_.progress->Percent(task.percentFrom);
      std::vector<FsEntry> entries;
      std::u16string why;
      if (!v_.fs->List(task.ref, entries, why)) {
        // What is left of a deleted folder is a chance, not a part of the source.
        if (!(task.ref.flags & FileRef::kDeleted)) engine::ReportProblem(task.path, u"folder not read: " + why);
        continue;
      }
      std::vector<FolderTask> subfolders;
      for (const FsEntry& entry : entries) {
        if (Cancelled()) return false;
        const uint64_t id = Report(entry, task.elementId);
        // A folder met twice (a loop, or two names of one) is listed once.
        if (entry.folder && task.depth + 1 < kMaxDepth && visited_.insert(Key(entry.ref)).second) {
          subfolders.push_back({entry.ref, id, task.depth + 1, 0, 0, task.path + u'/' + entry.name});
        }
      }
      const double share = task.percentSpan / static_cast<double>(subfolders.size() + 1);
      for (size_t i = 0; i < subfolders.size(); ++i) {
        subfolders[i].percentFrom = task.percentFrom + share * static_cast<double>(i + 1);
        subfolders[i].percentSpan = share;
      }
      stack.insert(stack.end(), std::make_move_iterator(subfolders.rbegin()), std::make_move_iterator(subfolders.rend()));
      c_.progress->Report();
    }
    return true;
  }

  bool Orphans() {
    c_.progress->Status(u"Searching orphaned files in " + v_.name);
    std::vector<FsEntry> orphans;
    v_.fs->ListOrphans(orphans);
    if (orphans.empty()) return true;
    FsEntry folder;
    folder.name = kOrphanFolder;
    folder.folder = true;
    folder.ref.flags = FileRef::kFolder;
    folder.ref.meta = ~uint64_t{0};  // no record of the file system's own
    const uint64_t folderId = Report(folder, 0, /*count=*/false);
    for (const FsEntry& entry : orphans) {
      if (Cancelled()) return false;
      const uint64_t id = Report(entry, folderId);
      if (entry.folder && visited_.insert(Key(entry.ref)).second) {
        if (!Folders({entry.ref, id, 1, 0, 0, v_.name + u'/' + kOrphanFolder + u'/' + entry.name})) return false;
      }
    }
    return true;
  }

  // Reports one entry; returns the id its children must use.
  uint64_t Report(const FsEntry& entry, uint64_t parentId, bool count = true) {
    UGElement e;
    InitUGElement(e);
    e.type = entry.folder ? UGFolder : UGFile;
    e.name = entry.name.c_str();
    e.id = c_.nextId++;
    e.parentId = parentId;
    e.volumeId = volumeId_;
    e.size = entry.folder ? 0 : std::min(entry.size, v_.fs->bytes());
    engine::CopyToField(e.attributes, kUGAttributesChars, engine::AttributeText(entry.facts));
    engine::CopyToField(e.created, kUGDateChars, engine::FormatUtcTime(entry.created));
    engine::CopyToField(e.modified, kUGDateChars, engine::FormatUtcTime(entry.modified));
    EngineDataBytes data;
    EncodeLocation(Location(entry.ref), e, data);
    Add(e);
    if (count) {
      if (entry.folder) c_.progress->FolderFound();
      else c_.progress->FileFound(entry.facts.deleted);
    }
    if (c_.carve && entry.facts.deleted && !entry.folder) NoteDeletedContent(entry);
    // The tree may have merged the folder into an earlier one: its id is in the record.
    return e.id;
  }

  // Where a deleted file's content is taken from: carving leaves it to the file.
  void NoteDeletedContent(const FsEntry& entry) {
    std::u16string why;
    const std::unique_ptr<FileContent> content = v_.fs->Open(entry.ref, std::min(entry.size, v_.fs->bytes()), why);
    if (!content) return;
    const size_t from = deleted_.size();
    content->AddRanges(deleted_);
    for (size_t i = from; i < deleted_.size(); ++i) {
      deleted_[i].begin += v_.offset;
      deleted_[i].end += v_.offset;
    }
  }

  WalkContext& c_;
  const Volume& v_;
  uint64_t volumeId_ = 0;
  std::vector<carve::ByteRange> deleted_;
  std::set<std::pair<uint64_t, uint32_t>> visited_;
};

}  // namespace

bool WalkVolume(WalkContext& context, const Volume& volume, double percentFrom, double percentSpan) {
  return Walk(context, volume).Run(percentFrom, percentSpan);
}

}  // namespace salvor::portable
