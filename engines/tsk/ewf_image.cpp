/*
 * Opens the segment files of an E01 image through libewf, reads from it at any offset and lists
 * the sectors whose checksums failed. Open gives either a fully usable object or null, and the
 * destructor releases whatever was acquired. Reads and the error list share one lock, as both use
 * the same handle.
 */
#include "ewf_image.h"

#include <cstring>

namespace salvor::tsk {
namespace {

// Freeing also sets the pointer to null, so the same variable can serve the next libewf call.
void Forget(libewf_error_t** error) {
  if (*error != nullptr) libewf_error_free(error);
}

}  // namespace

std::unique_ptr<EwfImage> EwfImage::Open(const std::string& path) {
  // The object owns the names and the handle from the start, so an early return releases whatever
  // had been opened by then.
  std::unique_ptr<EwfImage> image(new EwfImage);
  libewf_error_t* error = nullptr;
  // The order matters: the segment names come first, then the handle, then the opening that needs
  // both; the first failure stops the chain.
  if (libewf_glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &image->names_, &image->nameCount_, &error) != 1 ||
      libewf_handle_initialize(&image->handle_, &error) != 1 ||
      libewf_handle_open(image->handle_, image->names_, image->nameCount_, LIBEWF_OPEN_READ, &error) != 1) {
    Forget(&error);
    return nullptr;
  }
  size64_t size = 0;
  uint32_t sectorBytes = 0;
  // A sector size of 0 is refused, so an opened image has a usable one.
  if (libewf_handle_get_media_size(image->handle_, &size, &error) != 1 ||
      libewf_handle_get_bytes_per_sector(image->handle_, &sectorBytes, &error) != 1 || sectorBytes == 0) {
    Forget(&error);
    return nullptr;
  }
  image->size_ = size;
  image->sectorBytes_ = sectorBytes;
  return image;
}

EwfImage::~EwfImage() {
  libewf_error_t* error = nullptr;
  if (handle_ != nullptr) {
    libewf_handle_close(handle_, &error);
    Forget(&error);
    libewf_handle_free(&handle_, &error);
    Forget(&error);
  }
  if (names_ != nullptr) {
    libewf_glob_free(names_, nameCount_, &error);
    Forget(&error);
  }
}

ssize_t EwfImage::Read(uint64_t offset, char* buffer, size_t length) {
  // Needs no lock, because the size does not change after Open. An offset at or past the end reads
  // 0 bytes and is not an error.
  if (offset >= size_) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  libewf_error_t* error = nullptr;
  const ssize_t got = libewf_handle_read_random(handle_, buffer, length, static_cast<off64_t>(offset), &error);
  Forget(&error);
  return got;
}

std::vector<SectorRun> EwfImage::FailedSectors() const {
  // The mutex is not recursive, so this must not be called with the lock already held.
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<SectorRun> runs;
  libewf_error_t* error = nullptr;
  uint32_t count = 0;
  if (libewf_handle_get_number_of_checksum_errors(handle_, &count, &error) != 1) count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    SectorRun run;
    if (libewf_handle_get_checksum_error(handle_, i, &run.first, &run.count, &error) == 1 && run.count != 0)
      runs.push_back(run);
  }
  Forget(&error);
  return runs;
}

}  // namespace salvor::tsk
