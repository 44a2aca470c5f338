#include "volume_scan.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "carved_files.h"
#include "element_text.h"
#include "engine_data.h"
#include "exfat_entries.h"
#include "boot_copies.h"
#include "shared/mft_mirror.h"
#include "platform/escaped_names.h"
#include "platform/utf8.h"
#include "problem_sink.h"
#include "size_limits.h"
#include "unread_content.h"
#include "volume_label.h"

namespace salvor::tsk {
namespace {

// NTFS keeps its own metadata ($MFT … $Extend and the reserved records) below this.
constexpr TSK_INUM_T kNtfsFirstUserRecord = 24;
// Deeper than any path a recovery could write; a hostile image gets no further.
constexpr int kMaxDepth = 1024;
constexpr uint32_t kNtfsStandardInformation = 0x10;

struct Entry {
  std::u16string name;
  TSK_INUM_T meta = 0;
  bool folder = false;
  bool deleted = false;
  uint64_t size = 0;
  int64_t created = 0, modified = 0;
  AttributeFacts facts;
  uint32_t attributeType = 0;
  uint16_t attributeId = 0;
};

struct FolderTask {
  TSK_INUM_T meta;
  uint64_t elementId;  // 0: the volume's root folder
  int depth;
  double percentFrom, percentSpan;
  std::u16string path;  // from the volume down, joined by '/': where a problem is
};

bool Cancelled(const ScanContext& c) { return KqCancelRequested(c.cancel); }

// What the plug-in is shown: regular files, symbolic links and folders, without the dot entries,
// libtsk's virtual files and folders, FAT's label entry and NTFS's metadata files.
// `f` holds the name as listed and the meta data (loaded apart when the listing had none).
bool IsReportable(TSK_FS_INFO* fs, TSK_INUM_T parent, const TSK_FS_NAME* n, const TSK_FS_FILE* f) {
  if (n->name == nullptr || f->meta == nullptr) return false;
  const char* name = n->name;
  if (name[0] == 0 || TSK_FS_ISDOT(name)) return false;
  if (n->type == TSK_FS_NAME_TYPE_VIRT || n->type == TSK_FS_NAME_TYPE_VIRT_DIR) return false;
  if (f->meta->type != TSK_FS_META_TYPE_REG && f->meta->type != TSK_FS_META_TYPE_DIR &&
      f->meta->type != TSK_FS_META_TYPE_LNK) {
    return false;
  }
  if (TSK_FS_TYPE_ISFAT(fs->ftype) && parent == fs->root_inum &&
      std::string_view(name).ends_with(kFatLabelEntrySuffix)) {
    return false;
  }
  // NTFS's own records (the "$…" files, and the reserved ones libtsk lists as orphans),
  // and exFAT's structures that libtsk lists as files.
  if (TSK_FS_TYPE_ISNTFS(fs->ftype) && n->meta_addr < kNtfsFirstUserRecord) return false;
  if (parent == fs->root_inum && IsExfatMetadataEntry(fs, n)) return false;
  return true;
}

// A name of the folder's own that is in use, not a dot entry nor one of libtsk's making.
bool IsLiveName(const TSK_FS_NAME* n) {
  return n != nullptr && n->name != nullptr && n->name[0] != 0 && !TSK_FS_ISDOT(n->name) &&
         (n->flags & TSK_FS_NAME_FLAG_ALLOC) && n->type != TSK_FS_NAME_TYPE_VIRT &&
         n->type != TSK_FS_NAME_TYPE_VIRT_DIR;
}

AttributeFacts FactsOf(TSK_FS_INFO* fs, const TSK_FS_NAME* n, TSK_FS_FILE* f) {
  AttributeFacts facts;
  facts.deleted = !(n->flags & TSK_FS_NAME_FLAG_ALLOC);
  facts.link = f->meta->type == TSK_FS_META_TYPE_LNK;
  const auto mode = static_cast<unsigned>(f->meta->mode);
  if (TSK_FS_TYPE_ISNTFS(fs->ftype)) {
    const TSK_FS_ATTR* si =
        tsk_fs_file_attr_get_type(f, static_cast<TSK_FS_ATTR_TYPE_ENUM>(kNtfsStandardInformation), 0, 0);
    if (si != nullptr && (si->flags & TSK_FS_ATTR_RES) && si->rd.buf != nullptr && si->rd.buf_size >= 36) {
      const uint8_t* p = si->rd.buf + 32;
      const uint32_t flags = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
      facts.readOnly = flags & 0x1;
      facts.hidden = flags & 0x2;
      facts.system = flags & 0x4;
    }
    tsk_error_reset();
  } else if (TSK_FS_TYPE_ISFAT(fs->ftype)) {
    // libtsk (4.11) maps FAT's read-only bit to missing read bits and the hidden bit to
    // missing write bits, as the sample images show.
    facts.readOnly = !(mode & TSK_FS_META_MODE_IRUSR);
    facts.hidden = !(mode & TSK_FS_META_MODE_IWUSR);
  } else {
    facts.readOnly = f->meta->type == TSK_FS_META_TYPE_REG && !(mode & TSK_FS_META_MODE_IWUSR);
    facts.hidden = n->name[0] == '.';
  }
  return facts;
}

Entry EntryOf(TSK_FS_INFO* fs, const TSK_FS_NAME* n, TSK_FS_FILE* f) {
  Entry e;
  // Kept whole on every output: what a Windows name cannot hold travels escaped.
  e.name = os::EscapeForWindowsName(Utf8ToUtf16(n->name));
  e.meta = n->meta_addr;
  e.folder = f->meta->type == TSK_FS_META_TYPE_DIR;
  e.deleted = !(n->flags & TSK_FS_NAME_FLAG_ALLOC);
  e.size = e.folder ? 0 : HoldableSize(fs, f->meta->size);
  e.created = f->meta->crtime;
  e.modified = f->meta->mtime;
  e.facts = FactsOf(fs, n, f);
  if (!e.folder && TSK_FS_TYPE_ISNTFS(fs->ftype)) {
    // NTFS files may have several data streams: the save reads the default one.
    if (const TSK_FS_ATTR* data = tsk_fs_file_attr_get(f); data != nullptr && static_cast<uint32_t>(data->type) <= 0xFFFF) {
      e.attributeType = static_cast<uint32_t>(data->type);
      e.attributeId = data->id;
    }
    tsk_error_reset();
  }
  return e;
}

// NTFS's named data streams of a file or folder ("file:stream"): files of their own,
// listed right after it with its facts and dates, each saved from its own attribute.
void AddNamedStreams(TSK_FS_INFO* fs, const TSK_FS_NAME* n, TSK_FS_FILE* f, const Entry& owner,
                     std::vector<Entry>& entries) {
  if (!TSK_FS_TYPE_ISNTFS(fs->ftype)) return;
  const int count = tsk_fs_file_attr_getsize(f);
  for (int i = 0; i < count; ++i) {
    const TSK_FS_ATTR* attr = tsk_fs_file_attr_get_idx(f, i);
    if (attr == nullptr || attr->type != TSK_FS_ATTR_TYPE_NTFS_DATA || attr->name == nullptr || attr->name[0] == 0)
      continue;
    Entry e = owner;
    e.name = os::EscapeForWindowsName(Utf8ToUtf16(std::string(n->name) + ':' + attr->name));
    e.folder = false;
    e.size = HoldableSize(fs, attr->size);
    e.facts.link = false;
    e.attributeType = static_cast<uint32_t>(attr->type);
    e.attributeId = attr->id;
    entries.push_back(std::move(e));
  }
  tsk_error_reset();
}

// `named`, when given, collects the unallocated meta addresses that a name still points
// to. Only FAT files are worth keeping for the saves: loading one again costs three time
// zone look-ups, while kept NTFS and ext4 files (some 3 KiB each with their attributes)
// made the walk slower than the saves gained.
bool WorthKeeping(const TSK_FS_INFO* fs, const TSK_FS_FILE* f) {
  return TSK_FS_TYPE_ISFAT(fs->ftype) && f->meta->type == TSK_FS_META_TYPE_REG;
}

// Why a folder cannot be listed, before libtsk reads any of it: its meta data cannot be
// loaded or its size is one no listing can have. A root folder must be a folder, and a
// FAT root one with clusters: libtsk lists a broken root as an empty one.
std::optional<std::u16string> FolderRefusal(TSK_FS_INFO* fs, TSK_INUM_T meta) {
  TSK_FS_FILE* folder = tsk_fs_file_open_meta(fs, nullptr, meta);
  if (folder == nullptr || folder->meta == nullptr) {
    if (folder != nullptr) tsk_fs_file_close(folder);
    return u"its meta data cannot be read: " + TakeLibtskError(u"unknown error");
  }
  std::optional<std::u16string> refusal = FolderSizeRefusal(fs, folder->meta);
  if (meta == fs->root_inum && folder->meta->type != TSK_FS_META_TYPE_DIR) {
    refusal = u"its meta data does not describe a folder";
  } else if (meta == fs->root_inum && TSK_FS_TYPE_ISFAT(fs->ftype) && folder->meta->size == 0) {
    refusal = u"no cluster of it lies in the file system";
  }
  tsk_fs_file_close(folder);
  return refusal;
}

// The words of a folder that could not be read; the root folder's stand for the volume.
std::u16string NotRead(const TSK_FS_INFO* fs, TSK_INUM_T meta, const std::u16string& why) {
  return meta == fs->root_inum ? u"its root folder could not be read (" + why + u")" : u"folder not read: " + why;
}

// Why a live name's file is missing from the listing. An NTFS record past what $MFTMirr
// holds has no copy to read it through: said so.
std::u16string NotListedWords(const FoundVolume& v, const ScanContext& c, TSK_INUM_T meta) {
  const std::u16string libtsk = TakeLibtskError(u"unknown error");
  if (TSK_FS_TYPE_ISNTFS(v.fs->ftype) && c.image != nullptr) {
    const uint64_t mirrored = engine::MirroredRecords(BytesOf(c.image), v.offset, v.length != 0 ? v.length : FileSystemBytes(v.fs));
    if (mirrored != 0 && meta >= mirrored) {
      return u"not listed: its MFT record " + Utf8ToUtf16(std::to_string(meta)) +
             u" cannot be read, and $MFTMirr holds no copy of it (only records 0-" +
             Utf8ToUtf16(std::to_string(mirrored - 1)) + u"): " + libtsk;
    }
  }
  return u"not listed: its meta data cannot be read: " + libtsk;
}

// The reportable entries of a folder, the allocated ones first; a folder that cannot be
// read is reported as a problem at `where` and gives none.
std::vector<Entry> ReadFolder(const FoundVolume& v, TSK_INUM_T meta, const std::u16string& where, const ScanContext& c,
                              TSK_LIST** named) {
  TSK_FS_INFO* fs = v.fs;
  std::vector<Entry> entries;
  // libtsk's orphan folder is its own making, with nothing on disk to check.
  if (meta != TSK_FS_ORPHANDIR_INUM(fs)) {
    if (const std::optional<std::u16string> refusal = FolderRefusal(fs, meta)) {
      ReportProblem(where, NotRead(fs, meta, *refusal));
      return entries;
    }
  }
  TSK_FS_DIR* dir = tsk_fs_dir_open_meta(fs, meta);
  if (dir == nullptr) {
    ReportProblem(where, NotRead(fs, meta, TakeLibtskError(u"libtsk cannot list it")));
    return entries;
  }
  // What it lists is still told: the entries that were read are true ones.
  if (meta != TSK_FS_ORPHANDIR_INUM(fs)) {
    if (const std::optional<std::u16string> unread = UnreadFolderReason(c.unread, fs, meta)) ReportProblem(where, *unread);
  }
  const size_t n = tsk_fs_dir_getsize(dir);
  for (size_t i = 0; i < n && !Cancelled(c); ++i) {
    TSK_FS_FILE* f = tsk_fs_dir_get(dir, i);
    if (f == nullptr) {
      tsk_error_reset();
      continue;
    }
    // Entries of the orphan folder come without their meta data.
    TSK_FS_FILE* withMeta = f;
    if (f->meta == nullptr && f->name != nullptr && f->name->meta_addr != 0) {
      withMeta = tsk_fs_file_open_meta(fs, nullptr, f->name->meta_addr);
      if (withMeta == nullptr) withMeta = f;
    }
    // A folder's own record is judged when it is read.
    const std::optional<std::u16string> unreadRecord =
        IsLiveName(f->name) && f->name->type != TSK_FS_NAME_TYPE_DIR ? UnreadRecordReason(c.unread, fs, f->name->meta_addr)
                                                                     : std::nullopt;
    if (withMeta->meta == nullptr && IsLiveName(f->name)) {
      // A live name whose file cannot be loaded (its inode lies past the end of a cut
      // image, or where the image could not be read): it is missing from the listing,
      // and said so.
      ReportProblem(where + u'/' + Utf8ToUtf16(f->name->name),
                    unreadRecord ? u"not listed: " + *unreadRecord : NotListedWords(v, c, f->name->meta_addr));
    } else if (unreadRecord) {
      ReportProblem(where + u'/' + Utf8ToUtf16(f->name->name), *unreadRecord + u": its size, dates and content may be wrong");
    }
    tsk_error_reset();
    if (named != nullptr && withMeta->meta != nullptr && (withMeta->meta->flags & TSK_FS_META_FLAG_UNALLOC)) {
      tsk_list_add(named, withMeta->meta->addr);
    }
    bool keep = false;
    if (f->name != nullptr && IsReportable(fs, meta, f->name, withMeta)) {
      entries.push_back(EntryOf(fs, f->name, withMeta));
      AddNamedStreams(fs, f->name, withMeta, Entry(entries.back()), entries);
      keep = c.walked != nullptr && WorthKeeping(fs, withMeta);
    }
    if (withMeta != f) tsk_fs_file_close(f);
    if (keep) {
      c.walked->Keep(v.offset, withMeta);
    } else {
      tsk_fs_file_close(withMeta);
    }
  }
  tsk_fs_dir_close(dir);
  std::stable_partition(entries.begin(), entries.end(), [](const Entry& e) { return !e.deleted; });
  return entries;
}

class VolumeWalk {
 public:
  VolumeWalk(ScanContext& c, const FoundVolume& v) : c_(c), v_(v) {}
  ~VolumeWalk() {
    if (named_ != nullptr) tsk_list_free(named_);
  }
  VolumeWalk(const VolumeWalk&) = delete;
  VolumeWalk& operator=(const VolumeWalk&) = delete;

  bool Run(double from, double span) {
    c_.progress->Status(u"Scanning " + v_.name);
    volumeId_ = c_.nextId++;
    UGElement e = engine::VolumeElement(v_.name, volumeId_);
    EngineDataBytes data;
    EncodeLocation(Location(v_.fs->root_inum, 0, 0), e, data);
    Add(e);

    // With carving the walk takes a fifth of the volume's share: the scan reads the rest.
    const double carveSpan = c_.carve ? span * 0.8 : 0;
    span -= carveSpan;
    c_.deletedFiles.clear();
    const double walkSpan = c_.searchOrphans ? span * 0.9 : span;
    visited_.insert(v_.fs->root_inum);
    collectNamed_ = c_.searchOrphans;
    if (!Walk({v_.fs->root_inum, 0, 0, from, walkSpan, v_.name})) return false;
    if (c_.searchOrphans) {
      // libtsk finds orphans against the list of meta addresses that names point to and
      // walks the whole tree again to make it, unless a full walk left it behind: this
      // walk was one, so it hands its list over (libtsk frees it with the file system).
      if (v_.fs->list_inum_named == nullptr) {
        v_.fs->list_inum_named = named_;
        named_ = nullptr;
      }
      collectNamed_ = false;
      c_.progress->Status(u"Searching orphaned files in " + v_.name);
      if (!Walk({TSK_FS_ORPHANDIR_INUM(v_.fs), 0, 0, from + walkSpan, span - walkSpan, v_.name + u"/$OrphanFiles"})) {
        return false;
      }
    }
    c_.progress->Percent(from + span);
    if (c_.carve) return Carve(from + span, carveSpan);
    return true;
  }

 private:
  FileLocation Location(TSK_INUM_T meta, uint32_t attributeType, uint16_t attributeId) const {
    FileLocation where;
    where.fsOffset = v_.offset;
    where.volumeLength = v_.length;
    where.fsType = static_cast<uint32_t>(v_.fs->ftype);
    where.volumeNumber = static_cast<uint32_t>(v_.number);
    where.metaAddress = meta;
    where.attributeType = attributeType;
    where.attributeId = attributeId;
    return where;
  }

  bool Carve(double from, double span) {
    c_.progress->Status(u"Carving " + v_.name);
    const bool done = CarveFileSystem(c_, v_, volumeId_, from, span);
    c_.deletedFiles.clear();
    return done;
  }

  void Add(UGElement& e) {
    c_.elementAdded(&e);
    ++c_.reported;
  }

  // Depth first; every folder's share of the percent is split between its own entries
  // and its sub-folders, so the percent only grows.
  bool Walk(FolderTask first) {
    std::vector<FolderTask> stack{first};
    while (!stack.empty()) {
      if (Cancelled(c_)) return false;
      const FolderTask task = std::move(stack.back());
      stack.pop_back();
      c_.progress->Percent(task.percentFrom);
      const std::vector<Entry> entries = ReadFolder(v_, task.meta, task.path, c_, collectNamed_ ? &named_ : nullptr);
      std::vector<FolderTask> subfolders;
      for (const Entry& entry : entries) {
        if (Cancelled(c_)) return false;
        const uint64_t id = Report(entry, task.elementId);
        if (entry.folder && task.depth + 1 < kMaxDepth && visited_.insert(entry.meta).second) {
          subfolders.push_back({entry.meta, id, task.depth + 1, 0, 0, task.path + u'/' + entry.name});
        }
      }
      const double share = task.percentSpan / static_cast<double>(subfolders.size() + 1);
      for (size_t i = 0; i < subfolders.size(); ++i) {
        subfolders[i].percentFrom = task.percentFrom + share * static_cast<double>(i + 1);
        subfolders[i].percentSpan = share;
      }
      stack.insert(stack.end(), subfolders.rbegin(), subfolders.rend());
      c_.progress->Report();
    }
    return true;
  }

  // Reports one entry; returns the id its children must use.
  uint64_t Report(const Entry& entry, uint64_t parentId) {
    UGElement e;
    InitUGElement(e);
    e.type = entry.folder ? UGFolder : UGFile;
    e.name = entry.name.c_str();
    e.id = c_.nextId++;
    e.parentId = parentId;
    e.volumeId = volumeId_;
    e.size = entry.size;
    CopyToField(e.attributes, kUGAttributesChars, AttributeText(entry.facts));
    CopyToField(e.created, kUGDateChars, FormatUtcTime(entry.created));
    CopyToField(e.modified, kUGDateChars, FormatUtcTime(entry.modified));
    EngineDataBytes data;
    EncodeLocation(Location(entry.meta, entry.attributeType, entry.attributeId), e, data);
    Add(e);
    if (entry.folder) {
      c_.progress->FolderFound();
    } else {
      c_.progress->FileFound(entry.deleted);
      if (c_.carve && entry.deleted) c_.deletedFiles.push_back(entry.meta);
    }
    // The tree may have merged the folder into an earlier one: its id is in the record.
    return e.id;
  }

  ScanContext& c_;
  const FoundVolume& v_;
  uint64_t volumeId_ = 0;
  std::unordered_set<TSK_INUM_T> visited_;
  bool collectNamed_ = false;
  TSK_LIST* named_ = nullptr;
};

}  // namespace

bool ScanVolume(ScanContext& context, const FoundVolume& volume, double percentFrom, double percentSpan) {
  return VolumeWalk(context, volume).Run(percentFrom, percentSpan);
}

}  // namespace salvor::tsk
