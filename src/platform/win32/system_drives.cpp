// Every answer is bounded by the byte count the device returned: a driver's layout or
// descriptor is read no further than it wrote.
#include "platform/system_drives.h"

#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/device_names.h"
#include "platform/win32/wide.h"

namespace salvor::os {
namespace {

// Disk numbers may have gaps (a removed stick); more disks than this is no machine.
constexpr uint32_t kMaxDisks = 64;
// Layouts larger than this are no disk's (GPT holds 128 entries in the usual table).
constexpr DWORD kMaxLayoutBytes = 1u << 20;

// Closes its handle on every way out of a function. A failed open may be passed in as it is: ok()
// tells, and the destructor skips it. Copying is off because two owners would close the same
// handle twice.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Reading the size and layout wants read access; the geometry and the descriptor are
// answered to a handle without any, which a user who is not an administrator gets.
HANDLE OpenForQuery(const std::u16string& path, DWORD access) {
  // Both share flags are needed: disks and volumes in use are already open for writing elsewhere,
  // and an open that did not allow this would be refused.
  return ::CreateFileW(win32::ToWide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

// Reads the zero-terminated text at `offset` in a device's answer. Offset 0 means the device gave
// none, and one past the answer counts the same. Padding spaces go from both ends but stay inside,
// so "  Disk 5  " gives "Disk 5".
std::u16string DescriptorText(const std::vector<uint8_t>& bytes, DWORD offset) {
  if (offset == 0 || offset >= bytes.size()) return {};
  std::string text;
  for (size_t i = offset; i < bytes.size() && bytes[i] != 0; ++i) text += static_cast<char>(bytes[i]);
  const auto last = text.find_last_not_of(' ');
  // Text made of spaces alone finds no last character and is erased from 0, leaving it empty.
  text.erase(last == std::string::npos ? 0 : last + 1);
  const auto first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  std::u16string out;
  // Only ASCII passes; other bytes become '?', as the descriptor names no encoding for them.
  for (char c : text) out += static_cast<char16_t>(static_cast<uint8_t>(c) < 0x80 ? c : '?');
  return out;
}

// "Vendor Product", as the device describes itself.
std::u16string Model(HANDLE h) {
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<uint8_t> bytes(1024);
  DWORD returned = 0;
  if (!::DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, bytes.data(),
                         static_cast<DWORD>(bytes.size()), &returned, nullptr) ||
      returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    return {};
  }
  // Cut to what the device wrote, so DescriptorText, which stops at the end of `bytes`, cannot
  // take the unused rest for text. The size check above ensures the fixed part copied next is
  // complete.
  bytes.resize(returned);
  STORAGE_DEVICE_DESCRIPTOR descriptor;
  std::memcpy(&descriptor, bytes.data(), sizeof descriptor);
  const std::u16string vendor = DescriptorText(bytes, descriptor.VendorIdOffset);
  const std::u16string product = DescriptorText(bytes, descriptor.ProductIdOffset);
  return vendor.empty() ? product : product.empty() ? vendor : vendor + u' ' + product;
}

// Lists the partitions in the order the driver gives them. An empty result may mean a failed query
// as well as a disk without partitions. MBR layouts also count unused table slots, and those are
// passed on like the others.
std::vector<PartitionFacts> Layout(HANDLE h) {
  std::vector<uint8_t> bytes(offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) +
                             128 * sizeof(PARTITION_INFORMATION_EX));
  DWORD returned = 0;
  while (!::DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_LAYOUT_EX, nullptr, 0, bytes.data(),
                            static_cast<DWORD>(bytes.size()), &returned, nullptr)) {
    // Only a buffer that is too small is worth another try. The size doubles each round until the
    // next step would pass kMaxLayoutBytes, so the loop ends even if the driver keeps asking for
    // more.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes.size() * 2 > kMaxLayoutBytes) return {};
    bytes.resize(bytes.size() * 2);
  }
  constexpr size_t kHeader = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry);
  if (returned < kHeader) return {};
  DRIVE_LAYOUT_INFORMATION_EX layout;
  // Only the header is copied; the PartitionEntry inside `layout` stays unset and must not be
  // read.
  std::memcpy(&layout, bytes.data(), kHeader);
  std::vector<PartitionFacts> out;
  for (DWORD i = 0; i < layout.PartitionCount; ++i) {
    const size_t at = kHeader + i * sizeof(PARTITION_INFORMATION_EX);
    // PartitionCount is the driver's claim and `returned` what it delivered: if it claims 10
    // entries but wrote 4, the fifth ends the loop. A partly written entry is dropped as well.
    if (at + sizeof(PARTITION_INFORMATION_EX) > returned) break;
    PARTITION_INFORMATION_EX entry;
    // Copied out because a byte buffer must not be read through a pointer to another type.
    std::memcpy(&entry, bytes.data() + at, sizeof entry);
    PartitionFacts p;
    p.number = entry.PartitionNumber;
    p.offset = static_cast<uint64_t>(entry.StartingOffset.QuadPart);
    p.length = static_cast<uint64_t>(entry.PartitionLength.QuadPart);
    if (entry.PartitionStyle == PARTITION_STYLE_MBR) {
      p.mbrType = entry.Mbr.PartitionType;
    } else if (entry.PartitionStyle == PARTITION_STYLE_GPT) {
      const wchar_t* name = entry.Gpt.Name;
      // A name that fills the whole field has no terminating zero, so the length is bounded by the
      // field as well.
      size_t n = 0;
      while (n < sizeof entry.Gpt.Name / sizeof name[0] && name[n] != 0) ++n;
      p.name = win32::FromWide(name, n);
    }
    out.push_back(std::move(p));
  }
  return out;
}

// Finds the disk a volume lies on and the byte where it starts there, counted from the start of
// the disk as in PartitionFacts::offset. The structure has room for exactly one extent, which is
// what makes larger volumes fail the query.
std::optional<VolumeExtent> ExtentOf(const std::u16string& device) {
  Handle h(OpenForQuery(device, 0));
  if (!h.ok()) return std::nullopt;
  VOLUME_DISK_EXTENTS extents{};
  DWORD returned = 0;
  // A volume over several extents (spanned, striped) answers "more data": not one
  // partition's, so none.
  if (!::DeviceIoControl(h.get(), IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &extents, sizeof extents,
                         &returned, nullptr) ||
      returned < sizeof extents || extents.NumberOfDiskExtents != 1) {
    return std::nullopt;
  }
  return VolumeExtent{extents.Extents[0].DiskNumber, static_cast<uint64_t>(extents.Extents[0].StartingOffset.QuadPart)};
}

// Prefers the length of the device itself, which needs no readable file system. The fallback does
// need one, and 0 means that neither way gave a size.
uint64_t VolumeSize(const std::u16string& device, const std::u16string& root) {
  Handle h(OpenForQuery(device, GENERIC_READ));
  GET_LENGTH_INFORMATION length{};
  DWORD returned = 0;
  if (h.ok() &&
      ::DeviceIoControl(h.get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &returned, nullptr)) {
    return static_cast<uint64_t>(length.Length.QuadPart);
  }
  // Without read access: the size the file system reports.
  ULARGE_INTEGER total{};
  return ::GetDiskFreeSpaceExW(win32::ToWide(root).c_str(), nullptr, &total, nullptr) ? total.QuadPart : 0;
}

// `letter` 'C' gives the root "C:\"; the closing backslash is needed by the drive type and volume
// information calls. No value means the letter is left out of the list.
std::optional<VolumeFacts> ReadVolumeFacts(char16_t letter) {
  const std::u16string root = std::u16string(1, letter) + u":\\";
  VolumeFacts v;
  v.letter = letter;
  switch (::GetDriveTypeW(win32::ToWide(root).c_str())) {
    case DRIVE_FIXED:
    case DRIVE_RAMDISK: v.kind = VolumeKind::Fixed; break;
    case DRIVE_REMOVABLE: v.kind = VolumeKind::Removable; break;
    case DRIVE_CDROM: v.kind = VolumeKind::Cdrom; break;
    case DRIVE_REMOTE: v.kind = VolumeKind::Network; break;
    // An unknown type or a root that does not exist.
    default: return std::nullopt;
  }
  wchar_t label[MAX_PATH + 1] = {};
  wchar_t fileSystem[MAX_PATH + 1] = {};
  if (::GetVolumeInformationW(win32::ToWide(root).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, fileSystem,
                              MAX_PATH + 1)) {
    v.label = win32::FromWide(label);
    v.fileSystem = win32::FromWide(fileSystem);
  } else if (::GetLastError() == ERROR_NOT_READY) {
    return std::nullopt;  // a card reader or CD drive without a medium
  }
  // Any other failure is a volume no file system recognises: the damaged one that is
  // most worth listing.
  if (v.kind != VolumeKind::Network) {
    const std::u16string device = VolumeDeviceName(letter);
    v.size = VolumeSize(device, root);
    v.extent = ExtentOf(device);
  } else {
    // A network drive has no local device to open, so its size comes from the file system and its
    // extent stays unset.
    ULARGE_INTEGER total{};
    if (::GetDiskFreeSpaceExW(win32::ToWide(root).c_str(), nullptr, &total, nullptr)) v.size = total.QuadPart;
  }
  return v;
}

}  // namespace

// Describes one disk, or gives no value when it cannot be opened or reports no size. Which handle
// could be opened decides how much is filled in.
std::optional<DiskFacts> ReadDiskFacts(uint32_t number) {
  DiskFacts disk;
  disk.number = number;
  disk.devicePath = DiskDeviceName(number);
  Handle reading(OpenForQuery(disk.devicePath, GENERIC_READ));
  // Opened without access rights only if reading was refused. At most one of the two is valid, and
  // both live to the end of the function because `h` merely borrows from them.
  Handle querying(reading.ok() ? INVALID_HANDLE_VALUE : OpenForQuery(disk.devicePath, 0));
  const HANDLE h = reading.ok() ? reading.get() : querying.get();
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD returned = 0;
  GET_LENGTH_INFORMATION length{};
  DISK_GEOMETRY_EX geometry{};
  // A handle without read access goes straight to the geometry, and so does a readable one whose
  // length query failed.
  if (reading.ok() &&
      ::DeviceIoControl(h, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &returned, nullptr)) {
    disk.size = static_cast<uint64_t>(length.Length.QuadPart);
  } else if (::DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometry, sizeof geometry, &returned,
                               nullptr)) {
    disk.size = static_cast<uint64_t>(geometry.DiskSize.QuadPart);
  } else {
    return std::nullopt;  // no medium in it
  }
  disk.model = Model(h);
  // Without read access the list stays empty, which then means unknown and not unpartitioned.
  if (reading.ok()) disk.partitions = Layout(h);
  return disk;
}

SystemDrives ListSystemDrives() {
  SystemDrives drives;
  for (uint32_t n = 0; n < kMaxDisks; ++n) {
    // A number that gives nothing is skipped and the search goes on, since a higher one may still
    // exist.
    if (std::optional<DiskFacts> disk = ReadDiskFacts(n)) drives.disks.push_back(std::move(*disk));
  }
  // Bit 0 stands for A:, bit 1 for B: and so on, so a mask of 0xC lists C: and D:. If the call
  // fails the mask is 0, and the disks found above are still returned.
  const DWORD letters = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if ((letters & (1u << i)) == 0) continue;
    if (std::optional<VolumeFacts> v = ReadVolumeFacts(static_cast<char16_t>(u'A' + i))) {
      drives.volumes.push_back(std::move(*v));
    }
  }
  return drives;
}

}  // namespace salvor::os
