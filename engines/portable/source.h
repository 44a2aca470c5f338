// One opened source: its image, the volumes found in it and their file systems, kept
// open from the parse for the saves that follow it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file_system.h"
#include "image_reader.h"
#include "repaired_image.h"

namespace salvor::portable {

struct Volume {
  int number = 0;  // 1-based, in the order reported
  uint64_t offset = 0, length = 0;
  std::u16string name;  // unique within the source, never empty
  std::unique_ptr<ReaderWindow> reader;
  std::unique_ptr<FileSystem> fs;
};

class Source {
 public:
  // Null when the source cannot be opened: `error` is then kParseNoAccess for missing
  // rights, else -1, and `why` (when given) says what failed.
  static std::unique_ptr<Source> Open(std::u16string_view path, int32_t* error, std::u16string* why = nullptr);

  const std::u16string& path() const { return path_; }
  ImageReader& image() { return *image_; }
  // The partitions with a file system this engine reads, or the whole image as one; the
  // parts it cannot read go to the problem sink, those the image's end cuts to the cut
  // sink.
  std::vector<Volume>& FindVolumes();
  // Whether a partition table, or a boot sector of a file system this engine reads, is
  // there: what tells a disk image from any other file.
  bool HoldsTableOrFileSystem();
  // The file system at that offset of the image, of that kind, for a save.
  FileSystem* FileSystemAt(uint64_t offset, uint64_t length, FsKind kind);

 private:
  // What a place's file system was read through, or the copies refused there.
  struct Copies {
    std::u16string repaired, refused;
  };
  // The file system of a place of the image, through the file system's own copies where
  // its start is damaged or its first FAT disagrees with the second; null with `why`.
  std::unique_ptr<FileSystem> OpenAt(ImageReader& place, uint64_t offset, uint64_t length, std::u16string& why,
                                     Copies& copies);
  std::unique_ptr<FileSystem> ReadThroughBetterFat(std::unique_ptr<FileSystem> fs, ImageReader& place, uint64_t offset,
                                                   Copies& copies);

  std::u16string path_;
  std::unique_ptr<RepairedImage> image_;
  std::vector<Volume> volumes_;
};

}  // namespace salvor::portable
