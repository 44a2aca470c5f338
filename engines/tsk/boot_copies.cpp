/*
 * Wraps a libtsk image as a size and a read function, and uses that to look at a file system's
 * first sector again. If libtsk opened the file system although that sector lacks its marks, it
 * must have used the backup.
 */
#include "boot_copies.h"

namespace salvor::tsk {

engine::ImageBytes BytesOf(TSK_IMG_INFO* image) {
  engine::ImageBytes bytes;
  bytes.size = image->size > 0 ? static_cast<uint64_t>(image->size) : 0;
  // The lambda keeps the bare pointer, so the image must outlive the returned ImageBytes.
  bytes.read = [image](uint64_t at, uint64_t length) -> std::optional<std::string> {
    std::string out(length, '\0');
    // A short read counts as a failure, and libtsk's error state is cleared so that it does not
    // linger for later calls.
    if (tsk_img_read(image, static_cast<TSK_OFF_T>(at), out.data(), length) != static_cast<ssize_t>(length)) {
      tsk_error_reset();
      return std::nullopt;
    }
    return out;
  };
  return bytes;
}

std::optional<std::u16string> LibtskReadThroughCopy(TSK_IMG_INFO* image, const TSK_FS_INFO* fs, uint64_t offset) {
  // libtsk opens FAT and exFAT through their backup boot sectors on its own, and says
  // nothing of it.
  if (!TSK_FS_TYPE_ISFAT(fs->ftype)) return std::nullopt;
  const engine::ImageBytes bytes = BytesOf(image);
  const std::optional<std::string> boot = offset + 512 <= bytes.size ? bytes.read(offset, 512) : std::nullopt;
  // Dereferences `boot`, so callers test it first; bytes 55 AA at 510 give 0xAA55.
  auto le16 = [&boot](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>((*boot)[at]) | static_cast<uint8_t>((*boot)[at + 1]) << 8);
  };
  if (fs->ftype == TSK_FS_TYPE_EXFAT) {
    if (boot && le16(510) == 0xAA55 && boot->compare(3, 8, "EXFAT   ") == 0) return std::nullopt;
    return u"boot region unreadable; read through the backup boot region (sector 12)";
  }
  if (!boot || (le16(510) == 0xAA55 && le16(0x0B) != 0)) return std::nullopt;
  return u"boot sector unreadable; read through the backup boot sector (sector 6)";
}

}  // namespace salvor::tsk
