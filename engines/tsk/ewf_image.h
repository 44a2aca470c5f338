// An E01 image (the Expert Witness format) read through a libewf handle of the engine's
// own in place of libtsk's. libewf gives zeros for a chunk whose checksum fails and keeps
// the list of such chunks; libtsk passes neither fact on, so a file lying there would be
// saved as whole.
#pragma once
#include <libewf.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace salvor::tsk {

struct SectorRun {
  uint64_t first = 0, count = 0;  // image sectors
};

class EwfImage {
 public:
  // Null when libewf cannot open the segments of `path` (the first segment file).
  static std::unique_ptr<EwfImage> Open(const std::string& path);
  ~EwfImage();
  EwfImage(const EwfImage&) = delete;
  EwfImage& operator=(const EwfImage&) = delete;

  // As libtsk's image read: the bytes read, or -1.
  ssize_t Read(uint64_t offset, char* buffer, size_t length);
  uint64_t size() const { return size_; }
  uint32_t sectorBytes() const { return sectorBytes_; }
  // The sectors of every chunk read so far whose checksum failed.
  std::vector<SectorRun> FailedSectors() const;

 private:
  EwfImage() = default;
  mutable std::mutex lock_;  // a libewf handle is one reader at a time
  libewf_handle_t* handle_ = nullptr;
  char** names_ = nullptr;
  int nameCount_ = 0;
  uint64_t size_ = 0;
  uint32_t sectorBytes_ = 512;
};

}  // namespace salvor::tsk
