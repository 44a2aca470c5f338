// A drive or a volume read as one run of bytes: "\\.\PhysicalDrive0" or "\\.\E:" on
// Windows, a block device on POSIX, or any file. Read-only, shared with the system's
// own readers and writers, and read in whole aligned sectors whatever the request.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fs_result.h"
#include "platform/rescue_io.h"
#include "platform/sector_span.h"

namespace salvor::os {

// Whether the path names a drive or volume device rather than a file: on Windows a
// "\\.\" or "\\?\" path of "PhysicalDriveN", "CdRomN" or "X:"; on POSIX a block device.
bool IsDevicePath(std::u16string_view path);

class BlockDevice {
 public:
  BlockDevice() = default;
  ~BlockDevice();
  BlockDevice(BlockDevice&& other) noexcept;
  BlockDevice& operator=(BlockDevice&& other) noexcept;
  BlockDevice(const BlockDevice&) = delete;
  BlockDevice& operator=(const BlockDevice&) = delete;

  // `forcedSectorSize` (usable, else 0) replaces what the device reports, so a file can
  // stand in for a drive of that sector; Windows then also opens it unbuffered, which
  // makes the system refuse any read that is not aligned.
  [[nodiscard]] static Result<BlockDevice> Open(std::u16string_view path, uint32_t forcedSectorSize = 0);

  uint64_t Size() const { return size_; }
  uint32_t SectorSize() const { return sectorSize_; }

  // Up to `length` bytes at `offset`, any alignment: fewer at the end of the device or
  // at the first sector it did not answer; the error only when nothing was read.
  [[nodiscard]] Result<size_t> Read(uint64_t offset, void* buffer, size_t length);

 private:
  [[nodiscard]] Result<uint32_t> ReadSectorBySector(const SectorSpan& span);

  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
  uint64_t size_ = 0;
  uint32_t sectorSize_ = 512;
  AlignedBuffer bounce_;
};

}  // namespace salvor::os
