// Files a parse opened, kept for the saves that follow it: a save of a kept file reads
// through the walk's own handle instead of loading the file's meta data a second time.
// For FAT that load converts three local times, and glibc's mktime re-reads the time
// zone file each time when TZ is unset.
#pragma once
#include <tsk/libtsk.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace salvor::tsk {

class WalkedFiles {
 public:
  // A kept FAT file holds about 1 KiB: the first 65,536 files of a source are kept (at
  // most some 70 MiB until the next parse), later saves load the meta data themselves.
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 16;

  explicit WalkedFiles(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
  ~WalkedFiles() { Clear(); }
  WalkedFiles(const WalkedFiles&) = delete;
  WalkedFiles& operator=(const WalkedFiles&) = delete;

  // Takes the file over; it is closed here when there is no room, or when its meta
  // address is kept already (a second name of the same file).
  void Keep(uint64_t fsOffset, TSK_FS_FILE* file);
  // The kept file, now the caller's to close; null when none is kept.
  TSK_FS_FILE* Take(uint64_t fsOffset, TSK_INUM_T metaAddress);
  // Closes every kept file (before their file systems close).
  void Clear();

  std::size_t size() const { return files_.size(); }

 private:
  struct Key {
    uint64_t fsOffset;
    TSK_INUM_T metaAddress;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<uint64_t>()(k.metaAddress * 0x9E3779B97F4A7C15ull ^ k.fsOffset);
    }
  };
  std::size_t capacity_;
  std::unordered_map<Key, TSK_FS_FILE*, KeyHash> files_;
};

}  // namespace salvor::tsk
