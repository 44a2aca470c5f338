/*
 * Lists block devices from /sys/block together with their partitions and fills the caller's fixed
 * array from them. FindDevices takes names, sizes and models from sysfs, and ListDrives adds the
 * label and file system from libblkid. Devices of size zero or with a name IsPlainDeviceName
 * refuses are left out.
 */
#include "drive_list.h"

#include <blkid.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace salvor::tsk {
namespace {

namespace fs = std::filesystem;

// Gives the first line without surrounding blanks; a file that cannot be opened gives an empty
// string, the same as an empty file.
std::string ReadSysText(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  const auto last = text.find_last_not_of(" \t\r\n");
  text.erase(last == std::string::npos ? 0 : last + 1);
  const auto first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

// Sysfs counts in units of 512 bytes whatever the device's own sector size. Empty text, a
// character that is no digit or a number too large gives 0, which the caller takes as no usable
// device.
uint64_t ReadSectors(const fs::path& dir) {
  const std::string text = ReadSysText(dir / "size");
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

struct Device {
  std::string name;
  std::string model;
  uint64_t sectors;
  bool cdrom;
};

// Whole disks in name order, each followed by its partitions.
std::vector<Device> FindDevices() {
  std::vector<Device> out;
  std::error_code ec;
  std::vector<fs::path> disks;
  for (const auto& entry : fs::directory_iterator("/sys/block", ec)) disks.push_back(entry.path());
  // The directory comes in no set order. The sort is by text, so sda10 comes before sda2.
  std::sort(disks.begin(), disks.end());
  for (const fs::path& disk : disks) {
    const std::string name = disk.filename().string();
    // Memory disks and unused loop devices are no drives anyone recovers from.
    if (name.starts_with("ram") || name.starts_with("zram")) continue;
    const uint64_t sectors = ReadSectors(disk);
    // An unused loop device has size 0 and drops out here.
    if (sectors == 0 || !IsPlainDeviceName(name)) continue;
    const bool cdrom = name.starts_with("sr");
    out.push_back({name, ReadSysText(disk / "device" / "model"), sectors, cdrom});
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(disk, ec)) {
      // Sysfs puts a "partition" file only into a partition's directory, which tells these from
      // others such as "queue".
      if (fs::exists(entry.path() / "partition", ec)) parts.push_back(entry.path());
    }
    std::sort(parts.begin(), parts.end());
    for (const fs::path& part : parts) {
      const std::string partName = part.filename().string();
      const uint64_t partSectors = ReadSectors(part);
      if (partSectors == 0 || !IsPlainDeviceName(partName)) continue;
      out.push_back({partName, std::string(), partSectors, cdrom});
    }
  }
  return out;
}

}  // namespace

bool IsPlainDeviceName(const std::string& name) {
  // The slash and the dot are not in the permitted set, so "../sda" is refused.
  if (name.empty() || name.size() > 32) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

void ListDrives(int32_t* count, DriveEntry* entries) {
  if (count == nullptr) return;
  *count = 0;
  if (entries == nullptr) return;
  // A private cache: the system's (/run/blkid/blkid.tab, or $BLKID_FILE) is not ours to
  // rewrite, and a listing writes no file.
  blkid_cache cache = nullptr;
  // Without a cache the drives are still listed, but with no label or file system.
  if (blkid_get_cache(&cache, "/dev/null") != 0) cache = nullptr;
  for (const Device& d : FindDevices()) {
    if (*count >= kMaxDriveEntries) break;
    const std::string type = std::string(d.cdrom ? kDriveKindCdrom : kDriveKindDisk) + " " + d.name;
    // Equal length is refused too, since the terminator needs a place: the text carries the device
    // name, and a shortened one could name another device.
    if (type.size() >= sizeof(DriveEntry::typeText)) continue;  // could not be named again
    DriveEntry& e = entries[*count];
    std::memset(&e, 0, sizeof e);
    engine::CopyDriveField(e.typeText, sizeof e.typeText, type);
    const std::string devPath = "/dev/" + d.name;
    std::string label, fsName;
    if (cache != nullptr) {
      if (char* v = blkid_get_tag_value(cache, "LABEL", devPath.c_str())) {
        label = v;
        // libblkid hands over an allocated string, which the caller has to free.
        free(v);
      }
      if (char* v = blkid_get_tag_value(cache, "TYPE", devPath.c_str())) {
        fsName = v;
        free(v);
      }
    }
    // Partitions are listed without a model, so they show their label, as does a disk whose model
    // is empty.
    engine::CopyDriveField(e.deviceText, sizeof e.deviceText, !d.model.empty() ? d.model : label);
    engine::CopyDriveField(e.fileSystem, sizeof e.fileSystem, fsName);
    // 2048 sectors of 512 bytes make 1 MB.
    e.size = static_cast<double>(d.sectors) * 512.0 / (1024.0 * 1024.0);
    ++*count;
  }
  if (cache != nullptr) blkid_put_cache(cache);
}

}  // namespace salvor::tsk
