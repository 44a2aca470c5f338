/*
 * Reads a volume's own label through libtsk and gives it back as trimmed UTF-16. The file system's
 * family picks one reader, and each reader gives an empty string when its source cannot be read;
 * other families get no label. Control characters become spaces before the trim, so a label made
 * only of them ends up empty.
 */
#include "volume_label.h"

#include <cstring>

#include "platform/utf8.h"

namespace salvor::tsk {
namespace {

constexpr TSK_INUM_T kNtfsVolumeFile = 3;  // $Volume
constexpr uint32_t kNtfsVolumeNameAttr = 0x60;

std::u16string Trim(std::u16string s) {
  const auto first = s.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return {};
  s.erase(s.find_last_not_of(u" \t") + 1);
  return s.substr(first);
}

std::u16string FatLabel(TSK_FS_INFO* fs) {
  TSK_FS_DIR* dir = tsk_fs_dir_open_meta(fs, fs->root_inum);
  if (dir == nullptr) return {};
  std::u16string label;
  const size_t n = tsk_fs_dir_getsize(dir);
  // Stops at the first label that is not empty. "BACKUP (Volume Label Entry)" gives "BACKUP";
  // entries no longer allocated are passed over.
  for (size_t i = 0; i < n && label.empty(); ++i) {
    TSK_FS_FILE* f = tsk_fs_dir_get(dir, i);
    if (f == nullptr) continue;
    if (f->name != nullptr && f->name->name != nullptr && (f->name->flags & TSK_FS_NAME_FLAG_ALLOC)) {
      std::string_view name(f->name->name);
      if (name.ends_with(kFatLabelEntrySuffix)) {
        name.remove_suffix(kFatLabelEntrySuffix.size());
        label = Utf8ToUtf16(name);
      }
    }
    tsk_fs_file_close(f);
  }
  tsk_fs_dir_close(dir);
  return label;
}

std::u16string NtfsLabel(TSK_FS_INFO* fs) {
  TSK_FS_FILE* f = tsk_fs_file_open_meta(fs, nullptr, kNtfsVolumeFile);
  if (f == nullptr) return {};
  std::u16string label;
  const TSK_FS_ATTR* attr =
      tsk_fs_file_attr_get_type(f, static_cast<TSK_FS_ATTR_TYPE_ENUM>(kNtfsVolumeNameAttr), 0, 0);
  if (attr != nullptr && (attr->flags & TSK_FS_ATTR_RES) && attr->rd.buf != nullptr) {
    // Rounded down to whole UTF-16 units: 11 bytes count as 10, five characters. The loop takes
    // 256 units at most.
    const size_t bytes = std::min<size_t>(attr->rd.buf_size, static_cast<size_t>(attr->size)) & ~size_t{1};
    for (size_t i = 0; i + 1 < bytes && i < 512; i += 2) {
      label += static_cast<char16_t>(attr->rd.buf[i] | attr->rd.buf[i + 1] << 8);
    }
  }
  tsk_fs_file_close(f);
  return label;
}

std::u16string ExtLabel(TSK_FS_INFO* fs) {
  // The 17th byte stays zero, so strlen ends even when the label fills all 16.
  char name[17] = {};
  if (tsk_fs_read(fs, 1024 + 120, name, 16) != 16) return {};
  return Utf8ToUtf16(std::string_view(name, std::strlen(name)));
}

}  // namespace

std::u16string ReadVolumeLabel(TSK_FS_INFO* fs) {
  std::u16string label;
  if (TSK_FS_TYPE_ISFAT(fs->ftype)) label = FatLabel(fs);
  else if (TSK_FS_TYPE_ISNTFS(fs->ftype)) label = NtfsLabel(fs);
  else if (TSK_FS_TYPE_ISEXT(fs->ftype)) label = ExtLabel(fs);
  // An error left by a failed read must not show up as that of a later libtsk call.
  tsk_error_reset();
  // A label of control characters is as good as none.
  for (char16_t& c : label) {
    if (c < 0x20) c = u' ';
  }
  return Trim(label);
}

}  // namespace salvor::tsk
