// The names Windows gives its drives and volumes as devices: "\\.\PhysicalDrive0",
// "\\.\CdRom0", "\\.\E:" (also after "\\?\"). Only the Windows backend opens them; the
// reading of a name is plain text work, kept here so both targets test it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace salvor::os {

enum class DeviceKind { Disk, Cdrom, Volume };

struct DeviceName {
  DeviceKind kind = DeviceKind::Disk;
  uint32_t number = 0;    // disks and CD drives
  char16_t letter = 0;    // volumes, upper case
};

// Nothing for any other path, a trailing separator included ("\\.\E:\" is the root folder).
std::optional<DeviceName> ParseDeviceName(std::u16string_view path);

// A device's or partition's number as the system writes it: 1 to 4 decimal digits, no
// leading zero.
std::optional<uint32_t> DeviceNumber(std::u16string_view digits);

std::u16string DiskDeviceName(uint32_t number);
std::u16string VolumeDeviceName(char16_t letter);

}  // namespace salvor::os
