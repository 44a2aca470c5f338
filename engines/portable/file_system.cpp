/*
 * Picks the reader for a volume by testing its first 512 bytes for NTFS, then exFAT, then FAT, and
 * hands the volume to the first that matches. The same tests tell whether a file system starts at
 * some offset of a disk, without opening it. The rest are small helpers for names, times, decimal
 * text and the boot sector.
 */
#include "file_system.h"

#include "exfat_file_system.h"
#include "fat_file_system.h"
#include "ntfs_file_system.h"

namespace salvor::portable {

std::unique_ptr<FileSystem> OpenFileSystem(ImageReader& volume, std::u16string& why) {
  uint8_t boot[512];
  if (volume.Read(0, boot, sizeof boot) != sizeof boot) {
    why = u"its first sector cannot be read";
    return nullptr;
  }
  if (IsNtfsBootSector(boot)) return OpenNtfs(volume, why);
  if (IsExFatBootSector(boot)) return OpenExFat(volume, why);
  if (IsFatBootSector(boot)) return OpenFat(volume, why);
  why = u"no FAT, exFAT or NTFS boot sector";
  return nullptr;
}

bool LooksLikeFileSystem(ImageReader& disk, uint64_t offset) {
  uint8_t boot[512];
  // A sector cut off by the end of the disk counts as no file system, so the tests below get a
  // full buffer.
  if (disk.Read(offset, boot, sizeof boot) != sizeof boot) return false;
  return IsNtfsBootSector(boot) || IsExFatBootSector(boot) || IsFatBootSector(boot);
}

std::u16string FileSystemName(FsKind kind) {
  switch (kind) {
    case FsKind::Fat12: return u"FAT12";
    case FsKind::Fat16: return u"FAT16";
    case FsKind::Fat32: return u"FAT32";
    case FsKind::Ntfs: return u"NTFS";
    case FsKind::ExFat: return u"EXFAT";
  }
  return u"unknown";
}

int64_t UnixSecondsOfFileTime(uint64_t fileTime) {
  constexpr uint64_t kTicks = 10000000, kSeconds1601To1970 = 11644473600;
  const uint64_t seconds = fileTime / kTicks;
  if (fileTime == 0 || seconds < kSeconds1601To1970 - kSeconds1601To1970) return 0;
  return static_cast<int64_t>(seconds) - static_cast<int64_t>(kSeconds1601To1970);
}

std::u16string DecimalText(uint64_t n) {
  std::u16string s;
  // Digits come lowest first and go in at the front: 407 grows as 7, 07, 407. Testing after the
  // step gives 0 its one digit.
  do s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10)); while ((n /= 10) != 0);
  return s;
}

bool ReadBootSector(ImageReader& volume, uint8_t (&boot)[kBootSectorBytes], std::u16string& why) {
  if (volume.Read(0, boot, sizeof boot) == sizeof boot) return true;
  why = u"its boot sector cannot be read";
  return false;
}

}  // namespace salvor::portable
