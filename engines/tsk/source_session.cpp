#include "source_session.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "boot_copies.h"
#include "shared/ext_backups.h"
#include "contract/engine_exports.h"
#include "gpt_table.h"
#include "lost_partitions.h"
#include "shared/mft_mirror.h"
#include "platform/utf8.h"
#include "problem_sink.h"
#include "shared/cut_short.h"
#include "size_limits.h"
#include "volume_label.h"

namespace salvor::tsk {
namespace {

// Every image read goes through here, so the progress can tell the bytes read. libtsk
// has no hook for it: the image's read function is wrapped, the original kept by image.
struct ReadMeter {
  std::mutex lock;
  struct Entry {
    ssize_t (*read)(TSK_IMG_INFO*, TSK_OFF_T, char*, size_t);
    std::shared_ptr<std::atomic<uint64_t>> bytes;
    EwfImage* ewf = nullptr;  // reads in place of libtsk's own when set
    const RepairOverlay* overlay = nullptr;
  };
  std::unordered_map<TSK_IMG_INFO*, Entry> images;
};

ReadMeter& Meter() {
  static ReadMeter* meter = new ReadMeter;  // never destroyed: reads may run at exit
  return *meter;
}

ssize_t MeteredRead(TSK_IMG_INFO* img, TSK_OFF_T off, char* buf, size_t len) {
  ReadMeter::Entry entry;
  {
    std::lock_guard<std::mutex> hold(Meter().lock);
    auto it = Meter().images.find(img);
    if (it == Meter().images.end()) return -1;
    entry = it->second;
  }
  if (off < 0) return -1;
  const ssize_t got = entry.ewf != nullptr ? entry.ewf->Read(static_cast<uint64_t>(off), buf, len)
                                           : entry.read(img, off, buf, len);
  if (got > 0) entry.overlay->Apply(static_cast<uint64_t>(off), buf, static_cast<size_t>(got));
  if (got > 0) entry.bytes->fetch_add(static_cast<uint64_t>(got), std::memory_order_relaxed);
  return got;
}

void StartMetering(TSK_IMG_INFO* img, EwfImage* ewf, const RepairOverlay* overlay) {
  std::lock_guard<std::mutex> hold(Meter().lock);
  Meter().images[img] = {img->read, std::make_shared<std::atomic<uint64_t>>(0), ewf, overlay};
  img->read = MeteredRead;
}

void StopMetering(TSK_IMG_INFO* img) {
  std::lock_guard<std::mutex> hold(Meter().lock);
  auto it = Meter().images.find(img);
  if (it == Meter().images.end()) return;
  img->read = it->second.read;
  Meter().images.erase(it);
}

// libtsk's open reports every failure alike; the system's own open tells missing rights.
bool LacksAccessRights(const std::string& path) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) {
    std::fclose(f);
    return false;
  }
  // Other failures, such as a missing file, are left to libtsk's open, which then ends in the
  // general error -1.
  return errno == EACCES || errno == EPERM;
}

// A volume's name: its label where it has one, else its place ("Partition N" by the
// table's count; a file system over the whole image is partition 1 of none) and its file
// system. A place in which none opens is told, and carved, under the same place name.
std::u16string PlaceName(int number) { return u"Partition " + Utf8ToUtf16(std::to_string(number)); }

// A name taken already gets " #2", " #3" ….
std::u16string Unused(const std::u16string& base, const std::set<std::u16string>& used) {
  std::u16string name = base;
  for (int k = 2; used.contains(name); ++k) name = base + u" #" + Utf8ToUtf16(std::to_string(k));
  return name;
}

std::u16string VolumeName(const std::u16string& label, int number, TSK_FS_TYPE_ENUM type,
                          const std::set<std::u16string>& used) {
  if (!label.empty() && !used.contains(label)) return label;
  return Unused(PlaceName(number) + u" (" + FileSystemName(type) + u")", used);
}

std::u16string MiB(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return Utf8ToUtf16(text);
}

// A volume found without a table: its label, else where it starts ("Found at 1.0 MiB
// (NTFS)").
std::u16string FoundName(const std::u16string& label, uint64_t offset, TSK_FS_TYPE_ENUM type,
                         const std::set<std::u16string>& used) {
  if (!label.empty() && !used.contains(label)) return label;
  std::u16string place;
  if (offset >= (1 << 20)) {
    place = MiB(offset);
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(offset) / 1024);
    place = Utf8ToUtf16(text);
  }
  return Unused(u"Found at " + place + u" (" + FileSystemName(type) + u")", used);
}

}  // namespace

std::u16string FileSystemName(TSK_FS_TYPE_ENUM type) {
  const char* name = tsk_fs_type_toname(type);
  std::string upper = name != nullptr ? name : "unknown";
  // ASCII letters only, so the result does not depend on the locale.
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return Utf8ToUtf16(upper);
}

std::unique_ptr<SourceSession> SourceSession::Open(const std::string& filePath, int32_t* error) {
  *error = -1;
  if (filePath.empty()) return nullptr;
  if (LacksAccessRights(filePath)) {
    *error = kParseNoAccess;
    return nullptr;
  }
  TSK_IMG_INFO* img = tsk_img_open_utf8_sing(filePath.c_str(), TSK_IMG_TYPE_DETECT, 0);
  if (img == nullptr) {
    tsk_error_reset();
    return nullptr;
  }
  std::unique_ptr<SourceSession> session(new SourceSession);
  session->filePath_ = filePath;
  session->image_ = img;
  if (img->itype == TSK_IMG_TYPE_EWF_EWF) {
    session->ewf_ = EwfImage::Open(filePath);
    // Only the same media, as libtsk sees it, may be read in its place.
    if (session->ewf_ && session->ewf_->size() != static_cast<uint64_t>(img->size)) session->ewf_.reset();
  }
  StartMetering(img, session->ewf_.get(), &session->overlay_);
  *error = 0;
  return session;
}

SourceSession::~SourceSession() {
  walkedFiles_.Clear();  // before the file systems they belong to
  for (auto& [offset, fs] : fileSystems_) {
    // File systems read through the image and must be closed before it.
    if (fs != nullptr) tsk_fs_close(fs);
  }
  if (image_ != nullptr) {
    // Puts the original read function back and drops the table entry while the image pointer is
    // still valid.
    StopMetering(image_);
    tsk_img_close(image_);
  }
}

uint64_t SourceSession::bytesRead() const {
  std::lock_guard<std::mutex> hold(Meter().lock);
  auto it = Meter().images.find(image_);
  return it == Meter().images.end() ? 0 : it->second.bytes->load(std::memory_order_relaxed);
}

// libtsk keeps what it read of the damaged primary; a laid or lifted copy must be read anew.
// Repairs run while the volumes are found, before any other thread reads the image.
void ForgetCachedReads(TSK_IMG_INFO* img) {
  for (size_t& length : img->cache_len) length = 0;
}

TSK_FS_INFO* SourceSession::FileSystemAt(uint64_t offset, uint64_t length) {
  auto it = fileSystems_.find(offset);
  if (it != fileSystems_.end()) return it->second;
  if (offset >= static_cast<uint64_t>(image_->size)) return nullptr;
  TSK_FS_INFO* fs = tsk_fs_open_img(image_, static_cast<TSK_OFF_T>(offset), TSK_FS_TYPE_DETECT);
  if (fs != nullptr) {
    if (std::optional<std::u16string> told = LibtskReadThroughCopy(image_, fs, offset)) repairs_[offset] = std::move(*told);
    // Copies kept beside structures libtsk opens through without a word of their damage.
    const uint64_t place = length == 0 || offset + length > static_cast<uint64_t>(image_->size)
                               ? static_cast<uint64_t>(image_->size) - offset
                               : length;
    if (TSK_FS_TYPE_ISEXT(fs->ftype)) {
      fs = ReopenThrough(fs, offset, engine::ExtDescriptorCopy(BytesOf(image_), offset, place));
    } else if (TSK_FS_TYPE_ISNTFS(fs->ftype)) {
      std::vector<std::u16string> refused;
      std::optional<BootCopy> mirrored = engine::MftMirrorRepair(BytesOf(image_), offset, place, &refused);
      for (const std::u16string& why : refused) copyRefusals_[offset] += (copyRefusals_[offset].empty() ? u"" : u"; ") + why;
      fs = ReopenThrough(fs, offset, std::move(mirrored));
    }
  } else {
    std::u16string failure = TakeLibtskError(u"no file system found");
    std::vector<std::u16string> refused;
    for (BootCopy& copy : engine::FindBootCopies(BytesOf(image_), offset, length, &refused)) {
      fs = OpenThrough(copy, offset);
      if (fs != nullptr) break;
    }
    if (fs == nullptr) {
      for (const std::u16string& why : refused) failure += u"; " + why;
      openFailures_[offset] = std::move(failure);
    }
  }
  if (fs != nullptr && TSK_FS_TYPE_ISFAT(fs->ftype)) fs = ReadThroughBetterFat(fs, offset);
  fileSystems_[offset] = fs;
  return fs;
}

TSK_FS_INFO* SourceSession::OpenThrough(BootCopy& copy, uint64_t offset) {
  std::vector<std::pair<uint64_t, uint64_t>> spans{{copy.at, copy.at + copy.bytes.size()}};
  overlay_.Lay(copy.at, std::move(copy.bytes));
  for (engine::LaidBytes& laid : copy.more) {
    spans.emplace_back(laid.at, laid.at + laid.bytes.size());
    overlay_.Lay(laid.at, std::move(laid.bytes));
  }
  ForgetCachedReads(image_);
  if (TSK_FS_INFO* fs = tsk_fs_open_img(image_, static_cast<TSK_OFF_T>(offset), TSK_FS_TYPE_DETECT)) {
    repairs_[offset] = std::move(copy.told);
    unchecked_.AddMetaRanges(offset, std::move(copy.uncheckedMeta), std::move(copy.uncheckedTold));
    return fs;
  }
  tsk_error_reset();
  for (const auto& [from, to] : spans) overlay_.Lift(from, to);
  ForgetCachedReads(image_);
  return nullptr;
}

TSK_FS_INFO* SourceSession::ReopenThrough(TSK_FS_INFO* fs, uint64_t offset, std::optional<BootCopy> copy) {
  if (!copy) return fs;
  tsk_fs_close(fs);
  const std::u16string told = copy->told;
  if (TSK_FS_INFO* through = OpenThrough(*copy, offset)) return through;
  std::u16string& refusal = copyRefusals_[offset];
  refusal += (refusal.empty() ? u"" : u"; ") + told + u" (but the file system does not open through it; the primary is read)";
  return tsk_fs_open_img(image_, static_cast<TSK_OFF_T>(offset), TSK_FS_TYPE_DETECT);
}

TSK_FS_INFO* SourceSession::ReadThroughBetterFat(TSK_FS_INFO* fs, uint64_t offset) {
  std::optional<FatJudgement> judged = engine::JudgeFatCopies(BytesOf(image_), offset);
  if (!judged) return fs;
  // Only a second table actually read through is a repair; a refused one is a problem.
  auto tell = [&](std::map<uint64_t, std::u16string>& into, const std::u16string& text) {
    std::u16string& told = into[offset];
    told += (told.empty() ? u"" : u"; ") + text;
  };
  if (judged->second.empty()) {
    tell(copyRefusals_, judged->told);
    return fs;
  }
  const uint64_t at = judged->at, end = at + judged->second.size();
  tsk_fs_close(fs);
  overlay_.Lay(at, std::move(judged->second));
  ForgetCachedReads(image_);
  if (TSK_FS_INFO* better = tsk_fs_open_img(image_, static_cast<TSK_OFF_T>(offset), TSK_FS_TYPE_DETECT)) {
    tell(repairs_, judged->told);
    unchecked_.AddFatChains(offset, std::move(judged->differing), judged->dataStart, judged->clusterBytes);
    return better;
  }
  // The second copy is not one libtsk reads: back to the first.
  tsk_error_reset();
  overlay_.Lift(at, end);
  ForgetCachedReads(image_);
  tell(copyRefusals_, judged->told + u" (but the file system does not open through it; the first is read)");
  return tsk_fs_open_img(image_, static_cast<TSK_OFF_T>(offset), TSK_FS_TYPE_DETECT);
}

bool SourceSession::HoldsTableOrFileSystem() { return !PartitionCandidates().empty() || FileSystemAt(0) != nullptr; }

// Lists the allocated partitions as byte ranges, numbered from 1 in table order. The result is
// empty when there is no table.
std::vector<SourceSession::Candidate> SourceSession::PartitionCandidates() {
  std::vector<Candidate> candidates;
  TSK_VS_INFO* vs = tsk_vs_open(image_, 0, TSK_VS_TYPE_DETECT);
  // A protective MBR stands for a GPT: libtsk's reading of it, or, where libtsk refuses
  // the table of a cut image, the engine's own.
  if ((vs == nullptr || vs->vstype != TSK_VS_TYPE_GPT) && HasProtectiveMbr(image_)) {
    // The table opened first is closed only once a GPT reading has replaced it; if both GPT
    // attempts fail, it is still used below.
    if (TSK_VS_INFO* gpt = tsk_vs_open(image_, 0, TSK_VS_TYPE_GPT)) {
      if (vs != nullptr) tsk_vs_close(vs);
      vs = gpt;
    } else if (const std::vector<GptPartition> parts = ReadGptPartitions(image_); !parts.empty()) {
      if (vs != nullptr) tsk_vs_close(vs);
      vs = nullptr;
      for (const GptPartition& p : parts) candidates.push_back({static_cast<int>(candidates.size()) + 1, p.offset, p.length});
    }
  }
  if (vs != nullptr) {
    for (TSK_PNUM_T i = 0; i < vs->part_count; ++i) {
      const TSK_VS_PART_INFO* part = tsk_vs_part_get(vs, i);
      // Leaves out the entries libtsk adds for gaps and for the table itself.
      if (part == nullptr || !(part->flags & TSK_VS_PART_FLAG_ALLOC)) continue;
      // Start and length come in blocks of the volume system: start 2048 with 512-byte blocks is
      // byte offset 1048576.
      candidates.push_back({static_cast<int>(candidates.size()) + 1, static_cast<uint64_t>(part->start) * vs->block_size,
                            static_cast<uint64_t>(part->len) * vs->block_size});
    }
    tsk_vs_close(vs);
  }
  tsk_error_reset();
  return candidates;
}

void SourceSession::NoteCopies(uint64_t offset, const std::u16string& name, Told& repaired, Told& refused) const {
  if (auto repair = repairs_.find(offset); repair != repairs_.end()) repaired.emplace_back(name, repair->second);
  if (auto refusal = copyRefusals_.find(offset); refusal != copyRefusals_.end()) refused.emplace_back(name, refusal->second);
}

std::vector<FoundVolume> SourceSession::FindVolumes(const uint8_t* cancel, ParseProgress* progress) {
  const std::vector<Candidate> candidates = PartitionCandidates();
  std::vector<FoundVolume> volumes;
  std::vector<std::pair<std::u16string, std::u16string>> problems, cuts, repaired, refused;  // where, why
  std::set<std::u16string> used;
  // `whole`: the candidate is the whole image, whose size is its file system's own.
  auto add = [&](const Candidate& c, bool whole) {
    const std::u16string where = PlaceName(c.number);
    if (c.offset >= static_cast<uint64_t>(image_->size)) {
      problems.emplace_back(where, u"starts at byte " + Utf8ToUtf16(std::to_string(c.offset)) +
                                       u", past the end of the image (" + Utf8ToUtf16(std::to_string(image_->size)) +
                                       u" bytes)");
      return;
    }
    for (const FoundVolume& v : volumes) {
      if (v.offset == c.offset) return;  // a table that lists one partition twice
    }
    TSK_FS_INFO* fs = FileSystemAt(c.offset, c.length);
    if (fs == nullptr) {
      problems.emplace_back(where, u"no file system libtsk can open: " + openFailures_[c.offset]);
      return;
    }
    FoundVolume v;
    v.number = static_cast<int>(volumes.size()) + 1;
    v.offset = c.offset;
    v.length = c.length;
    v.fs = fs;
    v.name = VolumeName(ReadVolumeLabel(fs), c.number, fs->ftype, used);
    v.partition = whole ? 0 : c.number;
    used.insert(v.name);
    NoteCopies(c.offset, v.name, repaired, refused);
    const uint64_t imageSize = static_cast<uint64_t>(image_->size);
    if (std::optional<std::u16string> cut = engine::CutShort(imageSize, c.offset, whole ? FileSystemBytes(fs) : c.length))
      cuts.emplace_back(v.name, std::move(*cut));
    volumes.push_back(std::move(v));
  };
  // A file system found without the table's word: named by where it starts.
  auto addFound = [&](const LostFileSystem& found) {
    TSK_FS_INFO* fs = FileSystemAt(found.offset);
    FoundVolume v;
    v.number = static_cast<int>(volumes.size()) + 1;
    v.offset = found.offset;
    v.length = found.length;
    v.fs = fs;
    v.name = FoundName(ReadVolumeLabel(fs), found.offset, fs->ftype, used);
    used.insert(v.name);
    volumes.push_back(std::move(v));
  };
  partitions_.clear();
  for (const Candidate& c : candidates) {
    const size_t before = volumes.size();
    add(c, false);
    partitions_.push_back({c.number, c.offset, c.length, volumes.size() > before || FileSystemAt(c.offset) != nullptr});
  }
  // No table, or a table with no file system in it (a FAT boot sector can look like an
  // MBR): the whole image may still be one file system, and then the table was none.
  if (volumes.empty()) {
    const size_t tableProblems = problems.size();
    add({1, 0, static_cast<uint64_t>(image_->size)}, true);
    if (!volumes.empty()) problems.clear();
    // Under a table, its partitions' own problems say it all.
    else if (!candidates.empty()) problems.resize(tableProblems);
  }
  if (!volumes.empty() && !candidates.empty()) {
    // A table that lists some partitions may have lost others: looked for beside them.
    std::vector<LostFileSystem> listed;
    for (const Candidate& c : candidates) listed.push_back({c.offset, c.length});
    const size_t before = volumes.size();
    for (const LostFileSystem& found : FindBesideTable(image_, listed, [this](uint64_t offset) -> uint64_t {
           TSK_FS_INFO* fs = FileSystemAt(offset, static_cast<uint64_t>(image_->size) - offset);
           return fs != nullptr ? std::max<uint64_t>(FileSystemBytes(fs), 1) : 0;
         })) {
      addFound(found);
    }
    if (volumes.size() > before) {
      const std::u16string count = Utf8ToUtf16(std::to_string(volumes.size() - before));
      problems.emplace_back(u"Partition table", u"lists " + Utf8ToUtf16(std::to_string(before)) + u" of the disk's file systems; " + count +
                                                    u" more found beside its partitions by their boot sectors and superblocks");
      for (size_t i = before; i < volumes.size(); ++i) NoteCopies(volumes[i].offset, volumes[i].name, repaired, refused);
    }
  }
  if (volumes.empty()) {
    if (progress != nullptr) progress->Status(u"Searching for lost partitions");
    const uint64_t imageSize = static_cast<uint64_t>(image_->size);
    const std::vector<LostFileSystem> lost = FindLostFileSystems(
        image_,
        [this, imageSize](uint64_t offset) -> uint64_t {
          TSK_FS_INFO* fs = FileSystemAt(offset, imageSize - offset);
          return fs != nullptr ? std::max<uint64_t>(FileSystemBytes(fs), 1) : 0;
        },
        [&](uint64_t done) {
          if (progress != nullptr) {
            progress->Activity(u"Searching for lost partitions: " + MiB(done) + u" of " + MiB(imageSize));
            progress->Report();
          }
          return cancel == nullptr || *cancel == 0;
        });
    for (const LostFileSystem& found : lost) addFound(found);
    if (!volumes.empty()) {
      // What the lost table's entries said is moot: the disk's file systems were found.
      problems.clear();
      const std::u16string count = Utf8ToUtf16(std::to_string(volumes.size()));
      problems.emplace_back(u"Partition table", u"missing, or lists no partition that opens; " + count +
                                                    (volumes.size() == 1 ? u" file system" : u" file systems") +
                                                    u" found by their boot sectors and superblocks");
      for (const FoundVolume& found : volumes) NoteCopies(found.offset, found.name, repaired, refused);
    }
  }
  for (const auto& [where, why] : problems) ReportProblem(where, why);
  for (const auto& [where, why] : refused) ReportProblem(where, why);
  for (const auto& [where, why] : repaired) ReportRepair(where, why);
  for (const auto& [where, why] : cuts) ReportCut(where, why);
  found_ = volumes;
  return volumes;
}

}  // namespace salvor::tsk
