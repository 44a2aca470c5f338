// One reader per file system, behind one small interface: the volume walk lists folders
// through it and a save reads a file's content through it. Everything it reads is
// untrusted: a structure that lies is refused with a reason, never followed blindly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "carve/byte_ranges.h"
#include "carve/cluster_layout.h"
#include "image_reader.h"
#include "shared/element_text.h"

namespace salvor::portable {

enum class FsKind : uint32_t { Fat12 = 1, Fat16 = 2, Fat32 = 3, Ntfs = 4, ExFat = 5 };

// Where a file's content is, as the file system knows it; it travels in the element's
// engine values and data to the save.
struct FileRef {
  uint64_t meta = 0;    // FAT, exFAT: first cluster; NTFS: MFT record number
  uint64_t extra = 0;   // exFAT: valid data length; NTFS: the stream's attribute type << 16 | id
  uint32_t flags = 0;   // FileRef::k…
  // kCarved: found by its content; meta is its offset in the image, extra its length.
  static constexpr uint32_t kDeleted = 1, kFolder = 2, kContiguous = 4, kCarved = 8;
};

struct FsEntry {
  std::u16string name;  // as the file system spells it, with what Windows cannot hold escaped
  bool folder = false;
  uint64_t size = 0;
  int64_t created = 0, modified = 0;  // seconds since 1970, UTC; 0 when none
  engine::AttributeFacts facts;
  FileRef ref;
};

// The bytes of one file.
class FileContent {
 public:
  virtual ~FileContent() = default;
  // Up to `length` bytes at `offset` (below the size the save asks for); fewer where the
  // content stops, with `why` said.
  virtual size_t Read(uint64_t offset, void* buffer, size_t length, std::u16string& why) = 0;
  // Where its bytes lie in the volume (none for content kept in a record).
  virtual void AddRanges(std::vector<carve::ByteRange>& /*out*/) const {}
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual FsKind kind() const = 0;
  virtual std::u16string Label() = 0;
  virtual FileRef Root() const = 0;
  // A folder's entries, without dot entries and the file system's own files, the
  // allocated ones before the deleted ones. False with `why` when it cannot be read.
  virtual bool List(const FileRef& folder, std::vector<FsEntry>& entries, std::u16string& why) = 0;
  // Files whose folder is gone (NTFS keeps their records): none elsewhere.
  virtual void ListOrphans(std::vector<FsEntry>& /*entries*/) {}
  // Null with `why` when the content cannot be found at all.
  virtual std::unique_ptr<FileContent> Open(const FileRef& file, uint64_t size, std::u16string& why) = 0;
  // The bytes this file system spans: no file is larger.
  virtual uint64_t bytes() const = 0;
  // Each run of the space no file holds, as the allocation table or bitmap says, in
  // order (bytes of the volume); `each` returns false to stop. False when stopped.
  virtual bool ForEachFreeRun(const std::function<bool(uint64_t begin, uint64_t end)>& each) = 0;
  // Its clusters, in bytes of the volume, where carving looks for a file's second piece;
  // unknown where the reader does not say.
  virtual carve::ClusterLayout Clusters() { return {}; }
};

// The file system that starts at the reader's first byte, or null with `why`.
std::unique_ptr<FileSystem> OpenFileSystem(ImageReader& volume, std::u16string& why);
// The first sector of a volume, which a FAT or exFAT reader opens with; false (and `why`)
// when it cannot be read whole.
constexpr size_t kBootSectorBytes = 512;
bool ReadBootSector(ImageReader& volume, uint8_t (&boot)[kBootSectorBytes], std::u16string& why);
// Whether a boot sector of a file system this engine reads is there (cheap: one sector).
bool LooksLikeFileSystem(ImageReader& disk, uint64_t offset);

// "FAT12", "FAT16", "FAT32", "NTFS", "EXFAT": the words of a volume's name.
std::u16string FileSystemName(FsKind kind);

// Seconds since 1970 of a FILETIME (100 ns since 1601); 0 for none or one out of range.
int64_t UnixSecondsOfFileTime(uint64_t fileTime);
std::u16string DecimalText(uint64_t n);

}  // namespace salvor::portable
