#include "volume_label.h"

#include <cstdint>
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

// The label the boot sector keeps, after the extended boot signature 0x29 (FAT12/16 and
// FAT32 each at their own offset; exFAT keeps none there). "NO NAME" is mkfs's word for none.
std::u16string FatBootSectorLabel(TSK_FS_INFO* fs) {
  const TSK_OFF_T signature = fs->ftype == TSK_FS_TYPE_FAT32 ? 66 : fs->ftype == TSK_FS_TYPE_EXFAT ? -1 : 38;
  char label[12] = {};
  char mark = 0;
  if (signature < 0 || tsk_fs_read(fs, signature, &mark, 1) != 1 || static_cast<uint8_t>(mark) != 0x29 ||
      tsk_fs_read(fs, signature + 5, label, 11) != 11)
    return {};
  std::string_view text(label, std::strlen(label));
  if (text.starts_with("NO NAME")) return {};
  return Utf8ToUtf16(text);
}

// The root folder's label entry, which Windows shows; the boot sector's copy only when
// the root folder gives no entries at all (libtsk adds its own to every root it reads).
std::u16string FatLabel(TSK_FS_INFO* fs) {
  TSK_FS_DIR* dir = tsk_fs_dir_open_meta(fs, fs->root_inum);
  if (dir == nullptr) return FatBootSectorLabel(fs);
  std::u16string label;
  const size_t n = tsk_fs_dir_getsize(dir);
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
  return n == 0 ? FatBootSectorLabel(fs) : label;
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

// The volume identifier of the Joliet descriptor where there is one (the name Windows
// shows, in UCS-2), else of the primary descriptor; both padded with blanks.
std::u16string IsoLabel(TSK_FS_INFO* fs) {
  constexpr TSK_OFF_T kSectorBytes = 2048;
  constexpr int kFirstDescriptor = 16, kMostDescriptors = 32;
  std::u16string primary;
  for (int i = 0; i < kMostDescriptors; ++i) {
    uint8_t d[128];
    if (tsk_fs_read(fs, (kFirstDescriptor + i) * kSectorBytes, reinterpret_cast<char*>(d), sizeof d) != sizeof d) break;
    if (std::memcmp(d + 1, "CD001", 5) != 0 || d[0] == 255) break;  // 255: the set's terminator
    if (d[0] == 1 && primary.empty()) {
      primary = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(d + 40), 32));
    } else if (d[0] == 2 && d[88] == '%' && d[89] == '/' && (d[90] == '@' || d[90] == 'C' || d[90] == 'E')) {
      std::u16string joliet;
      for (int k = 0; k < 32; k += 2) joliet += static_cast<char16_t>(d[40 + k] << 8 | d[41 + k]);
      if (const size_t end = joliet.find(u'\0'); end != std::u16string::npos) joliet.resize(end);
      if (!joliet.empty()) return joliet;
    }
  }
  return primary;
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
  else if (TSK_FS_TYPE_ISISO9660(fs->ftype)) label = IsoLabel(fs);
  tsk_error_reset();
  // A label of control characters is as good as none.
  for (char16_t& c : label) {
    if (c < 0x20) c = u' ';
  }
  return Trim(label);
}

}  // namespace salvor::tsk
