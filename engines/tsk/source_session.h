// One opened source: the image and the file systems found in it, kept open so that
// saves after a parse need not open anything again.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boot_copies.h"
#include "ewf_image.h"
#include "parse_progress.h"
#include "shared/repair_overlay.h"
#include "unchecked_copies.h"
#include "walked_files.h"

namespace salvor::tsk {

using engine::RepairOverlay;

struct FoundVolume {
  int number = 0;            // 1-based, in the order the volumes are reported
  uint64_t offset = 0;       // byte offset of the file system in the image
  uint64_t length = 0;       // bytes of the partition (or the image)
  TSK_FS_INFO* fs = nullptr;  // owned by the session
  std::u16string name;        // unique in the source, never empty
  int partition = 0;          // its number in the partition table; 0: no table lists it
};

class SourceSession {
 public:
  // Null on failure; `error` then holds kParseNoAccess (-4) for missing access rights,
  // else -1.
  static std::unique_ptr<SourceSession> Open(const std::string& filePath, int32_t* error);
  ~SourceSession();
  SourceSession(const SourceSession&) = delete;
  SourceSession& operator=(const SourceSession&) = delete;

  const std::string& filePath() const { return filePath_; }
  TSK_IMG_INFO* image() const { return image_; }

  // Finds the volumes: each allocated partition with a file system, or, without a
  // partition table (or without any file system in it), the whole image. A partition
  // that starts past the image's end or holds no file system libtsk opens is reported
  // as a problem of the parse; one that reaches past the end is read as far as it goes.
  // When neither the table nor the whole image gives a file system, the disk is scanned
  // for lost ones (told on `progress`, stopped by a non-zero `*cancel`).
  std::vector<FoundVolume> FindVolumes(const uint8_t* cancel = nullptr, ParseProgress* progress = nullptr);

  // Whether the image holds a partition table or a file system at its start: whether it
  // is a disk image at all. Tells no problem.
  bool HoldsTableOrFileSystem();

  // The file system at a byte offset, opened once (null when none is there). Where libtsk
  // cannot open it, its own copy of a damaged boot sector or superblock is laid over the
  // primary, within the `length` bytes of its place (0: to the image's end).
  TSK_FS_INFO* FileSystemAt(uint64_t offset, uint64_t length = 0);

  // Bytes read from the image since the session was opened.
  uint64_t bytesRead() const;

  // The allocated partitions of the table FindVolumes read (none without a table), and
  // whether a file system was found in each.
  struct Partition {
    int number;  // 1-based, in the table's order
    uint64_t offset, length;
    bool hasFileSystem;
  };
  const std::vector<Partition>& partitions() const { return partitions_; }
  // What the last FindVolumes found.
  const std::vector<FoundVolume>& foundVolumes() const { return found_; }

  // Files the last walk kept open for the saves.
  WalkedFiles& walkedFiles() { return walkedFiles_; }

  // An E01 image's own reader, which knows the chunks that failed their checksum; null
  // for other images.
  const EwfImage* ewf() const { return ewf_.get(); }

  // The files read through a copy nothing confirms, known once the volumes are found.
  const UncheckedCopies& uncheckedCopies() const { return unchecked_; }

 private:
  struct Candidate {
    int number;  // 1-based, in the table's order
    uint64_t offset, length;
  };
  SourceSession() = default;
  std::vector<Candidate> PartitionCandidates();
  // `fs` (FAT), or the same file system opened anew through its second table where that
  // one fits the root folder better.
  TSK_FS_INFO* ReadThroughBetterFat(TSK_FS_INFO* fs, uint64_t offset);
  // `fs`, or the same file system opened anew through `copy` (backup ext group
  // descriptors, MFT records from $MFTMirr) where one is given.
  TSK_FS_INFO* ReopenThrough(TSK_FS_INFO* fs, uint64_t offset, std::optional<BootCopy> copy);
  // The file system at `offset` opened through `copy` laid over the image (told as a
  // repair), or null with the copy taken back.
  TSK_FS_INFO* OpenThrough(BootCopy& copy, uint64_t offset);
  using Told = std::vector<std::pair<std::u16string, std::u16string>>;  // where, why
  // What was read through a copy of the file system at `offset`, and what copy was refused.
  void NoteCopies(uint64_t offset, const std::u16string& name, Told& repaired, Told& refused) const;
  std::string filePath_;
  TSK_IMG_INFO* image_ = nullptr;
  std::unique_ptr<EwfImage> ewf_;  // outlives the metering of image_
  std::map<uint64_t, TSK_FS_INFO*> fileSystems_;  // null entries: nothing found there
  std::map<uint64_t, std::u16string> openFailures_;  // libtsk's words for the null ones
  std::map<uint64_t, std::u16string> repairs_;  // what was read through a copy, by offset
  // Copies judged and not taken, of a file system that opened all the same: a problem.
  std::map<uint64_t, std::u16string> copyRefusals_;
  RepairOverlay overlay_;  // outlives the metering of image_
  UncheckedCopies unchecked_;
  WalkedFiles walkedFiles_;
  std::vector<Partition> partitions_;
  std::vector<FoundVolume> found_;
};

// The file-system name shown in volume names: "FAT32", "NTFS", "EXT4" …
std::u16string FileSystemName(TSK_FS_TYPE_ENUM type);

}  // namespace salvor::tsk
