// The reads and writes of imaging a failing source: positional reads that bypass the
// page cache where the system allows (a cached read would hide nothing but a retry would
// answer from the cache, not the drive), and positional writes into an image whose
// unread parts stay holes.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/fs_result.h"

namespace salvor::os {

// A buffer aligned for direct reads (4 KiB covers every sector size in use).
inline constexpr uint32_t kDirectAlignment = 4096;
struct AlignedFree {
  void operator()(uint8_t* p) const;
};
using AlignedBuffer = std::unique_ptr<uint8_t[], AlignedFree>;
[[nodiscard]] AlignedBuffer AllocateAligned(uint32_t size);

// Closes a source's or an image's handle if open and leaves it closed (-1 on every system).
void CloseRescueHandle(intptr_t& handle);

class RescueSource {
 public:
  RescueSource() = default;
  ~RescueSource();
  RescueSource(RescueSource&& other) noexcept;
  RescueSource& operator=(RescueSource&& other) noexcept;
  RescueSource(const RescueSource&) = delete;
  RescueSource& operator=(const RescueSource&) = delete;

  // Read-only. Direct reads when the system grants them for this source, else plain ones.
  [[nodiscard]] static Result<RescueSource> Open(std::u16string_view path);

  uint64_t Size() const { return size_; }
  // The device's logical sector (512 for a file).
  uint32_t SectorSize() const { return sectorSize_; }
  bool Direct() const { return direct_; }

  // Reads `size` bytes at `offset` into an aligned buffer: the count read (short only at
  // the end of the source, or where the device answered part of it), or the error.
  [[nodiscard]] Result<uint32_t> ReadAt(uint64_t offset, uint8_t* buffer, uint32_t size);

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
  uint64_t size_ = 0;
  uint32_t sectorSize_ = 512;
  bool direct_ = false;
};

class ImageTarget {
 public:
  ImageTarget() = default;
  ~ImageTarget();
  ImageTarget(ImageTarget&& other) noexcept;
  ImageTarget& operator=(ImageTarget&& other) noexcept;
  ImageTarget(const ImageTarget&) = delete;
  ImageTarget& operator=(const ImageTarget&) = delete;

  // `fresh`: creates the file and fails when one is there; else opens the one there.
  // Windows marks a fresh one sparse.
  [[nodiscard]] static Result<ImageTarget> Open(std::u16string_view path, bool fresh);
  [[nodiscard]] Result<> WriteAt(uint64_t offset, const uint8_t* data, uint32_t size);
  // Sets the length without writing: what was never written reads as a hole.
  [[nodiscard]] Result<> SetSize(uint64_t size);
  // To the disk, before the map that names what it holds is written.
  [[nodiscard]] Result<> Sync();
  [[nodiscard]] Result<> Close();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
};

}  // namespace salvor::os
