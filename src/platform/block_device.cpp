/*
 * Serves reads of any offset and length from a device that is read in whole sectors. Each round of
 * Read fetches the sectors covering the next piece into the aligned bounce buffer and copies out
 * the bytes asked for. When such a fetch fails, it is repeated sector by sector to save what comes
 * before the bad one. The object owns its handle and passes it on when moved. All reads share the
 * one bounce buffer, so two must not run on the same object at once.
 */
#include "platform/block_device.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/block_device_backend.h"
#include "platform/sector_span.h"

namespace salvor::os {
namespace {

// A multiple of every usable sector size; large enough that a file system's reads of a
// cluster run take one call.
constexpr uint32_t kBounceSize = 1u << 20;

}  // namespace

BlockDevice::~BlockDevice() {
  if (handle_ != kClosed) CloseDeviceHandle(handle_);
}

BlockDevice::BlockDevice(BlockDevice&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      size_(other.size_),
      sectorSize_(other.sectorSize_),
      bounce_(std::move(other.bounce_)) {}

BlockDevice& BlockDevice::operator=(BlockDevice&& other) noexcept {
  if (this != &other) {
    if (handle_ != kClosed) CloseDeviceHandle(handle_);
    handle_ = std::exchange(other.handle_, kClosed);
    size_ = other.size_;
    sectorSize_ = other.sectorSize_;
    bounce_ = std::move(other.bounce_);
  }
  return *this;
}

Result<BlockDevice> BlockDevice::Open(std::u16string_view path, uint32_t forcedSectorSize) {
  const bool forced = IsUsableSectorSize(forcedSectorSize);
  Result<OpenedDevice> opened = OpenDeviceHandle(path, forced);
  if (!opened) return opened.error();
  BlockDevice device;
  device.handle_ = opened->handle;
  device.size_ = opened->size;
  device.sectorSize_ = forced ? forcedSectorSize : opened->sectorSize;
  device.bounce_ = AllocateAligned(kBounceSize);
  // The device already owns the handle here, so its destructor closes it when this throws.
  if (!device.bounce_) throw std::bad_alloc();
  return device;
}

// A failing drive refuses a whole read for one bad sector: the sectors before it are
// still read, one at a time, so that only what is lost is lost.
Result<uint32_t> BlockDevice::ReadSectorBySector(const SectorSpan& span) {
  uint32_t got = 0;
  while (got < span.length) {
    const Result<uint32_t> one = ReadDeviceAt(handle_, span.offset + got, bounce_.get() + got, sectorSize_);
    if (!one) {
      if (got == 0) return one.error();
      break;
    }
    got += *one;
    // A short sector ends the run; going on would leave the next read unaligned.
    if (*one < sectorSize_) break;
  }
  return got;
}

Result<size_t> BlockDevice::Read(uint64_t offset, void* buffer, size_t length) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  // Comparing with size_ - offset, after offset < size_ is known, avoids an overflow of offset +
  // length.
  while (done < length && offset < size_ && done < size_ - offset) {
    const uint64_t at = offset + done;
    const uint64_t lead = at % sectorSize_;
    // Leaving room for lead keeps the covering span within the buffer. With 512-byte sectors, 100
    // bytes at 1000 give lead 488 and a span of 1024 bytes from 512.
    const uint64_t want = std::min<uint64_t>({length - done, kBounceSize - lead, size_ - at});
    const SectorSpan span = CoveringSectors(at, want, sectorSize_);
    Result<uint32_t> got = ReadDeviceAt(handle_, span.offset, bounce_.get(), static_cast<uint32_t>(span.length));
    // A span of one sector is not retried, as that would only repeat the same read.
    if (!got && span.length > sectorSize_) got = ReadSectorBySector(span);
    if (!got) {
      if (done == 0) return got.error();
      break;
    }
    // A read that ends within the lead holds nothing wanted, and the subtraction would wrap.
    const uint64_t useful = *got > lead ? std::min<uint64_t>(*got - lead, want) : 0;
    std::memcpy(out + done, bounce_.get() + lead, static_cast<size_t>(useful));
    done += static_cast<size_t>(useful);
    if (useful < want) break;
  }
  return done;
}

}  // namespace salvor::os
