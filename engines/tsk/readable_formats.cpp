#include "readable_formats.h"

#include <tsk/libtsk.h>

#include "contract/engine_exports.h"
#include "platform/utf8.h"
#include "source_session.h"

namespace salvor::tsk {
namespace {

template <typename Mask>
struct Named {
  Mask mask;
  const char* name;
};

// The image types libtsk may be built with, in the words users know them by.
constexpr Named<int> kImages[] = {
    {TSK_IMG_TYPE_RAW, "raw"},   {TSK_IMG_TYPE_RAW, "split raw"}, {TSK_IMG_TYPE_EWF_EWF, "E01"},
    {TSK_IMG_TYPE_AFF_ANY, "AFF"}, {TSK_IMG_TYPE_VMDK_VMDK, "VMDK"}, {TSK_IMG_TYPE_VHD_VHD, "VHD"},
};
constexpr Named<int> kFileSystems[] = {
    {TSK_FS_TYPE_NTFS, "NTFS"},           {TSK_FS_TYPE_FAT12 | TSK_FS_TYPE_FAT16 | TSK_FS_TYPE_FAT32, "FAT12/16/32"},
    {TSK_FS_TYPE_EXFAT, "exFAT"},         {TSK_FS_TYPE_EXT_DETECT, "ext2/3/4"},
    {TSK_FS_TYPE_HFS_DETECT, "HFS+"},     {TSK_FS_TYPE_ISO9660, "ISO 9660"},
    {TSK_FS_TYPE_APFS, "APFS"},           {TSK_FS_TYPE_FFS_DETECT, "UFS"},
    {TSK_FS_TYPE_YAFFS2, "YAFFS2"},
};

template <typename Table>
std::string Listed(const Table& table, int supported) {
  std::string text;
  for (const auto& entry : table) {
    if ((entry.mask & supported) == 0) continue;
    text += (text.empty() ? "" : ", ") + std::string(entry.name);
  }
  return text;
}

}  // namespace

std::u16string ReadableFormats() {
  // Partition tables are part of every libtsk.
  const std::string text = "images: " + Listed(kImages, static_cast<int>(tsk_img_type_supported())) +
                           "\npartition tables: MBR, GPT, BSD, Sun, Mac\nfile systems: " +
                           Listed(kFileSystems, static_cast<int>(tsk_fs_type_supported()));
  return Utf8ToUtf16(text);
}

int RecognisesSource(const std::string& filePath) {
  int32_t error = 0;
  const std::unique_ptr<SourceSession> session = SourceSession::Open(filePath, &error);
  // libtsk opens every file as a raw image: a failed open is a format it reads, damaged.
  if (session == nullptr) return error == kParseNoAccess ? -1 : 0;
  return session->HoldsTableOrFileSystem() ? 1 : 0;
}

}  // namespace salvor::tsk
