#include "source.h"

#include <algorithm>
#include <optional>
#include <set>

#include "contract/engine_exports.h"
#include "partition_table.h"
#include "shared/cut_short.h"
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
  source->image_ = std::move(opened.image);
  *error = 0;
  return source;
}

std::vector<Volume>& Source::FindVolumes() {
  volumes_.clear();
  ImageReader& disk = *image_;
  const PartitionScan scan = FindPartitions(disk, [&disk](uint64_t offset) { return LooksLikeFileSystem(disk, offset); });
  std::vector<std::pair<std::u16string, std::u16string>> problems = scan.problems, cuts;
  std::set<std::u16string> used;
  // Number 0: the whole image, whose size is its file system's own.
  auto add = [&](int number, const Partition& p) {
    const std::u16string where = u"Partition " + DecimalText(static_cast<uint64_t>(number));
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
    v.fs = OpenFileSystem(*v.reader, why);
    if (!v.fs) {
      problems.emplace_back(where, u"no file system the engine reads: " + why);
      return;
    }
    v.number = static_cast<int>(volumes_.size()) + 1;
    v.name = VolumeName(Trimmed(v.fs->Label()), v.number, v.fs->kind(), used);
    used.insert(v.name);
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
    if (!volumes_.empty()) problems.clear();
    else problems.resize(before);  // no file system at the start either: what the table said stands
  }
  for (const auto& [where, why] : problems) engine::ReportProblem(where, why);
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
  v.fs = OpenFileSystem(*v.reader, why);
  if (!v.fs || v.fs->kind() != kind) return nullptr;
  volumes_.push_back(std::move(v));
  return volumes_.back().fs.get();
}

}  // namespace salvor::portable
