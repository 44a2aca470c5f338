#include "device_image.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "drive_records.h"
#include "platform/block_device.h"
#include "platform/device_names.h"
#include "platform/system_drives.h"

namespace salvor::portable {
namespace {

class DeviceImage final : public ImageReader {
 public:
  DeviceImage(os::BlockDevice device, uint64_t offset, uint64_t length)
      : device_(std::move(device)), offset_(offset), length_(length) {}
  uint64_t size() const override { return length_; }

 protected:
  size_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    return device_.Read(offset_ + offset, buffer, length).value_or(0);
  }

 private:
  os::BlockDevice device_;
  uint64_t offset_, length_;
};

OpenedImage Failed(std::u16string why, bool noAccess = false) {
  OpenedImage opened;
  opened.noAccess = noAccess;
  opened.why = std::move(why);
  return opened;
}

// The whole device, or the part [offset, offset + length) of it.
OpenedImage OpenPart(const std::u16string& devicePath, std::optional<os::PartitionFacts> part) {
  os::Result<os::BlockDevice> device = os::BlockDevice::Open(devicePath);
  if (!device) {
    return Failed(u"the source cannot be opened: " + device.error().systemText,
                  device.error().kind == os::FsErrorKind::AccessDenied);
  }
  // A device that answers no read at all is said so, not parsed as empty.
  uint8_t first[512];
  if (device->Size() != 0) {
    if (const os::Result<size_t> probe = device->Read(0, first, sizeof first); !probe) {
      return Failed(u"the source cannot be read: " + probe.error().systemText);
    }
  }
  uint64_t offset = 0, length = device->Size();
  if (part) {
    // A layout that reaches past the disk is read as far as the disk goes.
    offset = std::min(part->offset, length);
    length = std::min(part->length, length - offset);
  }
  OpenedImage opened;
  opened.image = std::make_unique<DeviceImage>(std::move(*device), offset, length);
  return opened;
}

}  // namespace

std::optional<OpenedImage> OpenDeviceImage(std::u16string_view source) {
  if (os::IsDevicePath(source)) return OpenPart(std::u16string(source), std::nullopt);
  const std::optional<DriveChoice> choice = ParseDriveName(source);
  if (!choice) return std::nullopt;
  const std::u16string device = choice->letter != 0 ? os::VolumeDeviceName(choice->letter)
                                                    : os::DiskDeviceName(choice->disk);
  // A drive name on a system without such devices is a file's name.
  if (!os::IsDevicePath(device)) return std::nullopt;
  if (choice->partition == 0) return OpenPart(device, std::nullopt);
  const std::optional<os::DiskFacts> disk = os::ReadDiskFacts(choice->disk);
  if (!disk) return Failed(u"the source cannot be opened: the disk is no longer there");
  for (const os::PartitionFacts& p : disk->partitions) {
    if (p.number == choice->partition && IsListedPartition(p)) return OpenPart(disk->devicePath, p);
  }
  return Failed(disk->partitions.empty() ? u"the source cannot be opened: the disk's partitions cannot be read"
                                         : u"the source cannot be opened: the partition is no longer on the disk");
}

}  // namespace salvor::portable
