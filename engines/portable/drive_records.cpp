/*
 * Builds the drive list from the system's volumes and disks, and parses a name picked from it back
 * into a drive. DriveRecords writes disk names through DiskName, and ParseDriveName reads the same
 * form, so the two must change together. Lettered volumes are added before disks and therefore
 * take the limited room first. A partition borrows its file system, and if need be its label, from
 * the volume that VolumeOn finds on it.
 */
#include "drive_records.h"

#include <cstring>

#include "platform/device_names.h"
#include "platform/text.h"
#include "shared/drive_fields.h"

namespace salvor::portable {
namespace {

constexpr std::u16string_view kDiskWord = u"Disk";

double Mebibytes(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::string DiskName(uint32_t disk, uint32_t partition) {
  std::string name = std::string(engine::kDriveKindDisk) + " Disk" + std::to_string(disk);
  if (partition != 0) name += "p" + std::to_string(partition);
  return name;
}

// MBR types that hold further partitions rather than a file system.
bool IsContainerType(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

// The volume that lies on that partition, if the system said where its volumes lie.
const os::VolumeFacts* VolumeOn(const os::SystemDrives& drives, uint32_t disk, const os::PartitionFacts& partition) {
  for (const os::VolumeFacts& v : drives.volumes) {
    // Disk number and start offset decide the match; the lengths are not compared. A volume
    // without an extent is passed over.
    if (v.extent && v.extent->disk == disk && v.extent->offset == partition.offset) return &v;
  }
  return nullptr;
}

void Fill(DriveEntry& e, char letter, const std::string& type, std::u16string_view device, std::u16string_view fs,
          uint64_t bytes) {
  std::memset(&e, 0, sizeof e);
  e.letter = letter;
  engine::CopyDriveField(e.typeText, sizeof e.typeText, type);
  engine::CopyDriveField(e.deviceText, sizeof e.deviceText, os::Utf16ToAnsi(device));
  engine::CopyDriveField(e.fileSystem, sizeof e.fileSystem, os::Utf16ToAnsi(fs));
  e.size = Mebibytes(bytes);
}

}  // namespace

bool IsListedPartition(const os::PartitionFacts& partition) {
  return partition.number != 0 && partition.length != 0 && !IsContainerType(partition.mbrType);
}

std::vector<DriveEntry> DriveRecords(const os::SystemDrives& drives) {
  std::vector<DriveEntry> out;
  // Tested before each entry is added, so a full list is returned as it stands and never grows
  // past the limit.
  auto room = [&out] { return out.size() < static_cast<size_t>(kMaxDriveEntries); };
  for (const os::VolumeFacts& v : drives.volumes) {
    if (!room()) return out;
    if (v.kind == os::VolumeKind::Network || v.letter < u'A' || v.letter > u'Z') continue;
    const char* kind = v.kind == os::VolumeKind::Cdrom ? engine::kDriveKindCdrom : engine::kDriveKindDisk;
    Fill(out.emplace_back(), static_cast<char>(v.letter), kind, v.label, v.fileSystem, v.size);
  }
  for (const os::DiskFacts& d : drives.disks) {
    if (!room()) return out;
    const std::string name = DiskName(d.number, 0);
    // A name that does not fit its field could not be picked again.
    if (name.size() >= sizeof(DriveEntry::typeText)) continue;
    Fill(out.emplace_back(), 0, name, d.model, u"", d.size);
    for (const os::PartitionFacts& p : d.partitions) {
      if (!IsListedPartition(p)) continue;
      if (!room()) return out;
      const std::string partName = DiskName(d.number, p.number);
      if (partName.size() >= sizeof(DriveEntry::typeText)) continue;
      const os::VolumeFacts* v = VolumeOn(drives, d.number, p);
      // The partition's own name wins; the volume's label stands in only when that name is empty
      // and a volume was found.
      const std::u16string& device = !p.name.empty() || v == nullptr ? p.name : v->label;
      Fill(out.emplace_back(), 0, partName, device, v != nullptr ? v->fileSystem : u"", p.length);
    }
  }
  return out;
}

std::optional<DriveChoice> ParseDriveName(std::u16string_view source) {
  // Only a bare letter form is taken here. A longer path such as "E:\x" falls through and fails
  // the prefix test below.
  if ((source.size() == 2 || (source.size() == 3 && source[2] == u'\\')) && source[1] == u':') {
    char16_t letter = source[0];
    if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
    if (letter < u'A' || letter > u'Z') return std::nullopt;
    return DriveChoice{letter, 0, 0};
  }
  while (!source.empty() && (source.back() == u'\\' || source.back() == u':')) source.remove_suffix(1);
  const std::u16string prefix = os::AnsiToUtf16(engine::kDriveKindDisk) + u" " + std::u16string(kDiskWord);
  if (!source.starts_with(prefix)) return std::nullopt;
  std::u16string_view rest = source.substr(prefix.size());
  // The search starts after the prefix, so this "p" can only be the partition mark. "HDD
  // Disk0p2:\" has by now lost its ending, leaving "0p2": disk 0, partition 2. With no "p", the
  // whole rest is the disk number.
  const size_t p = rest.find(u'p');
  DriveChoice choice;
  const std::optional<uint32_t> disk = os::DeviceNumber(rest.substr(0, p));
  if (!disk) return std::nullopt;
  choice.disk = *disk;
  if (p != std::u16string_view::npos) {
    const std::optional<uint32_t> partition = os::DeviceNumber(rest.substr(p + 1));
    // Partition 0 is refused because 0 in a DriveChoice means the whole disk; "HDD Disk0p0" would
    // otherwise open all of it.
    if (!partition || *partition == 0) return std::nullopt;
    choice.partition = *partition;
  }
  return choice;
}

}  // namespace salvor::portable
