#include "platform/same_disk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "platform/posix/native_path.h"

namespace salvor::os {
namespace {

// Devices stack a few deep at most (a partition of a loop device on a file of a RAID …).
constexpr int kDeepest = 8;

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// "8:1" -> the device number; 0 for anything else.
dev_t DeviceOfText(const std::string& text) {
  unsigned major = 0, minor = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%u:%u%c", &major, &minor, &rest) != 2) return 0;
  return makedev(major, minor);
}

// Everything writes to a file system on a device reach: the device, its whole disk when
// it is a partition, the devices it is built on, and for a loop device its backing file
// and what that file's file system lies on.
class Reach {
 public:
  explicit Reach(const DeviceTables& tables)
      : blockDevices_(posix::NativePath(tables.blockDevices)), mountInfo_(posix::NativePath(tables.mountInfo)) {}

  void Add(dev_t device, int depth) {
    if (device == 0 || depth > kDeepest || !devices_.insert(device).second) return;
    const std::string folder =
        Canonical(blockDevices_ + "/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    if (folder.empty()) {
      AddMountedFrom(device, depth);
      return;
    }
    struct stat info {};
    if (stat((folder + "/partition").c_str(), &info) == 0)
      Add(DeviceOfText(FirstLine(folder.substr(0, folder.rfind('/')) + "/dev")), depth + 1);
    const std::string slaves = folder + "/slaves";
    if (DIR* dir = opendir(slaves.c_str())) {
      std::set<std::string> names;
      while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.insert(entry->d_name);
      closedir(dir);
      for (const std::string& name : names) Add(DeviceOfText(FirstLine(slaves + "/" + name + "/dev")), depth + 1);
    }
    std::string backing = FirstLine(folder + "/loop/backing_file");
    if (!backing.empty() && stat(backing.c_str(), &info) == 0) {
      files_.insert({info.st_dev, info.st_ino});
      Add(info.st_dev, depth + 1);
    }
  }

  bool HasDevice(dev_t device) const { return devices_.count(device) != 0; }
  bool HasFile(const struct stat& file) const { return files_.count({file.st_dev, file.st_ino}) != 0; }

 private:
  // A file system whose device number names no block device (btrfs gives each subvolume
  // one of its own): the device the mount table says it was mounted from.
  void AddMountedFrom(dev_t device, int depth) {
    std::ifstream in(mountInfo_);
    const std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string id, parent, numbers;
      if (!(fields >> id >> parent >> numbers) || numbers != number) continue;
      const size_t dash = line.find(" - ");
      if (dash == std::string::npos) continue;
      std::istringstream after(line.substr(dash + 3));
      std::string type, from;
      struct stat info {};
      if (after >> type >> from && from.rfind("/dev/", 0) == 0 && stat(from.c_str(), &info) == 0 &&
          S_ISBLK(info.st_mode))
        Add(info.st_rdev, depth + 1);
    }
  }

  std::string blockDevices_, mountInfo_;
  std::set<dev_t> devices_;
  std::set<std::pair<dev_t, ino_t>> files_;
};

}  // namespace

bool FolderLiesOnSource(std::u16string_view folder, std::u16string_view source, const DeviceTables& tables) {
  std::string path = posix::NativePath(folder);
  struct stat where {};
  while (stat(path.c_str(), &where) != 0) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path.size() <= 1) return false;
    path = slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  struct stat read {};
  if (stat(posix::NativePath(source).c_str(), &read) != 0) return false;
  if (!S_ISBLK(read.st_mode) && !S_ISREG(read.st_mode)) return false;
  Reach reach(tables);
  reach.Add(where.st_dev, 0);
  return S_ISBLK(read.st_mode) ? reach.HasDevice(read.st_rdev) : reach.HasFile(read);
}

bool FolderLiesOnSource(std::u16string_view folder, std::u16string_view source) {
  return FolderLiesOnSource(folder, source, DeviceTables{});
}

}  // namespace salvor::os
