#include "source.h"

#include <algorithm>
#include <optional>
#include <set>

#include "contract/engine_exports.h"
#include "partition_table.h"
#include "shared/boot_copies.h"
#include "shared/cut_short.h"
#include "shared/fat_copies.h"
#include "shared/problem_sink.h"

namespace salvor::portable {
namespace {

std::u16string Trimmed(std::u16string s) {
  // A label of control characters is as good as none.
  for (char16_t& c : s) {
    if (c < 0x20) c = u' ';
  }
  const auto first = s.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return {};
  s.erase(s.find_last_not_of(u" \t") + 1);
  return s.substr(first);
}

std::u16string VolumeName(const std::u16string& label, int number, FsKind kind, const std::set<std::u16string>& used) {
  if (!label.empty() && !used.contains(label)) return label;
  const std::u16string base = u"Partition " + DecimalText(static_cast<uint64_t>(number)) + u" (" + FileSystemName(kind) + u")";
  std::u16string name = base;
  for (int k = 2; used.contains(name); ++k) name = base + u" #" + DecimalText(static_cast<uint64_t>(k));
  return name;
}

}  // namespace

std::unique_ptr<Source> Source::Open(std::u16string_view path, int32_t* error, std::u16string* why) {
  *error = -1;
  OpenedImage opened = OpenImage(path);
  if (!opened.image) {
    if (opened.noAccess) *error = kParseNoAccess;
    if (why != nullptr) *why = std::move(opened.why);
    return nullptr;
  }
  std::unique_ptr<Source> source(new Source);
  source->path_ = std::u16string(path);
  source->image_ = std::make_unique<RepairedImage>(std::move(opened.image));
  *error = 0;
  return source;
}

std::vector<Volume>& Source::FindVolumes() {
  volumes_.clear();
  ImageReader& disk = *image_;
  const PartitionScan scan = FindPartitions(disk, [&disk](uint64_t offset) { return LooksLikeFileSystem(disk, offset); });
  std::vector<std::pair<std::u16string, std::u16string>> problems = scan.problems, tableRepairs = scan.repairs, cuts,
                                                         repaired, refused;
  std::set<std::u16string> used;
  // Number 0: the whole image, whose size is its file system's own; told as partition 1.
  auto add = [&](int number, const Partition& p) {
    const std::u16string where = u"Partition " + DecimalText(static_cast<uint64_t>(std::max(number, 1)));
    if (p.offset >= disk.size()) {
      problems.emplace_back(where, u"starts at byte " + DecimalText(p.offset) + u", past the end of the image (" +
                                       DecimalText(disk.size()) + u" bytes)");
      return;
    }
    for (const Volume& v : volumes_) {
      if (v.offset == p.offset) return;  // a table that lists one partition twice
    }
    Volume v;
    v.offset = p.offset;
    // A partition that reaches past the end of a cut image is read as far as it goes.
    v.length = std::min(p.length, disk.size() - p.offset);
    v.reader = std::make_unique<ReaderWindow>(disk, v.offset, v.length);
    std::u16string why;
    Copies copies;
    v.fs = OpenAt(*v.reader, v.offset, v.length, why, copies);
    if (!v.fs) {
      problems.emplace_back(where, u"no file system the engine reads: " + why);
      return;
    }
    v.number = static_cast<int>(volumes_.size()) + 1;
    v.name = VolumeName(Trimmed(v.fs->Label()), v.number, v.fs->kind(), used);
    used.insert(v.name);
    if (!copies.repaired.empty()) repaired.emplace_back(v.name, copies.repaired);
    if (!copies.refused.empty()) refused.emplace_back(v.name, copies.refused);
    if (std::optional<std::u16string> cut = engine::CutShort(disk.size(), p.offset, number == 0 ? v.fs->bytes() : p.length))
      cuts.emplace_back(v.name, std::move(*cut));
    volumes_.push_back(std::move(v));
  };
  int number = 0;
  for (const Partition& p : scan.partitions) add(++number, p);
  // No table, or a table with no file system in it (a FAT boot sector can look like an
  // MBR): the whole image may still be one file system, and then the table was none.
  if (volumes_.empty()) {
    const size_t before = problems.size();
    add(0, {0, disk.size()});
    if (!volumes_.empty()) {
      problems.clear();
      tableRepairs.clear();
    } else if (!scan.partitions.empty()) {
      // No file system at the start either: under a table, what its partitions said
      // stands; without one, why the image's own start did not open.
      problems.resize(before);
    }
  }
  for (const auto& [where, why] : problems) engine::ReportProblem(where, why);
  for (const auto& [where, why] : refused) engine::ReportProblem(where, why);
  for (const auto& [where, why] : tableRepairs) engine::ReportRepair(where, why);
  for (const auto& [where, why] : repaired) engine::ReportRepair(where, why);
  for (const auto& [where, why] : cuts) engine::ReportCut(where, why);
  return volumes_;
}

bool Source::HoldsTableOrFileSystem() {
  ImageReader& disk = *image_;
  const PartitionScan scan = FindPartitions(disk, [&disk](uint64_t offset) { return LooksLikeFileSystem(disk, offset); });
  return !scan.partitions.empty() || LooksLikeFileSystem(disk, 0);
}

FileSystem* Source::FileSystemAt(uint64_t offset, uint64_t length, FsKind kind) {
  for (Volume& v : volumes_) {
    if (v.offset == offset) return v.fs && v.fs->kind() == kind ? v.fs.get() : nullptr;
  }
  // A save into a source this process has not parsed (a second process, a reload).
  if (offset >= image_->size()) return nullptr;
  Volume v;
  v.offset = offset;
  v.length = std::min(length, image_->size() - offset);
  v.reader = std::make_unique<ReaderWindow>(*image_, v.offset, v.length);
  std::u16string why;
  Copies copies;
  v.fs = OpenAt(*v.reader, v.offset, v.length, why, copies);
  if (!v.fs || v.fs->kind() != kind) return nullptr;
  volumes_.push_back(std::move(v));
  return volumes_.back().fs.get();
}

std::unique_ptr<FileSystem> Source::OpenAt(ImageReader& place, uint64_t offset, uint64_t length, std::u16string& why,
                                           Copies& copies) {
  std::unique_ptr<FileSystem> fs = OpenFileSystem(place, why);
  if (!fs) {
    // A place that opens lays nothing and reads nothing for it; ext2/3/4's copies would
    // open nothing here.
    std::vector<std::u16string> refusals;
    for (engine::BootCopy& copy : engine::FindBootCopies(image_->Bytes(), offset, length, &refusals, /*ext=*/false)) {
      const uint64_t at = copy.at, end = copy.at + copy.bytes.size();
      image_->overlay().Lay(at, std::move(copy.bytes));
      std::u16string through;
      fs = OpenFileSystem(place, through);
      if (fs) {
        copies.repaired = std::move(copy.told);
        break;
      }
      image_->overlay().Lift(at, end);
    }
    if (!fs) {
      for (const std::u16string& refusal : refusals) why += u"; " + refusal;
      return nullptr;
    }
  }
  if (fs->kind() == FsKind::Fat16 || fs->kind() == FsKind::Fat32) fs = ReadThroughBetterFat(std::move(fs), place, offset, copies);
  return fs;
}

std::unique_ptr<FileSystem> Source::ReadThroughBetterFat(std::unique_ptr<FileSystem> fs, ImageReader& place,
                                                         uint64_t offset, Copies& copies) {
  std::optional<engine::FatJudgement> judged = engine::JudgeFatCopies(image_->Bytes(), offset);
  if (!judged) return fs;
  auto tell = [](std::u16string& into, const std::u16string& text) { into += (into.empty() ? u"" : u"; ") + text; };
  // Only a second table actually read through is a repair; a refused one is a problem.
  if (judged->second.empty()) {
    tell(copies.refused, judged->told);
    return fs;
  }
  const uint64_t at = judged->at, end = at + judged->second.size();
  image_->overlay().Lay(at, std::move(judged->second));
  std::u16string why;
  if (std::unique_ptr<FileSystem> better = OpenFileSystem(place, why)) {
    tell(copies.repaired, judged->told);
    return better;
  }
  image_->overlay().Lift(at, end);
  tell(copies.refused, judged->told + u" (but the file system does not open through it; the first is read)");
  return fs;
}

}  // namespace salvor::portable
