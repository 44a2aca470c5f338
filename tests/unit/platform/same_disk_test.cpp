// Whether a folder lies on the source, against a made-up device tree: a loop device that
// reads the source file, a partition of the source disk, and a file system whose device
// is known only from the mount table. The folder is a real one; its device number is the
// one the tree describes.
#include "platform/same_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/utf8.h"

namespace salvor::os {
namespace {

namespace fs = std::filesystem;

std::string Number(dev_t device) { return std::to_string(major(device)) + ":" + std::to_string(minor(device)); }

// Some block device of this machine's /dev, for a source that is a disk: not the one the
// folder really lies on.
std::optional<fs::path> AnyBlockDevice(dev_t besides) {
  std::error_code ec;
  struct stat info {};
  for (const auto& entry : fs::directory_iterator("/dev", ec))
    if (entry.is_block_file(ec) && stat(entry.path().c_str(), &info) == 0 && info.st_rdev != besides) return entry.path();
  return std::nullopt;
}

class SameDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("salvor_same_disk_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "out");
    fs::create_directories(root_ / "sys" / "dev" / "block");
    struct stat info {};
    ASSERT_EQ(stat((root_ / "out").c_str(), &info), 0);
    folderDevice_ = info.st_dev;
    std::ofstream(root_ / "disk.img") << "an image";
    std::ofstream(root_ / "other.img") << "another";
    tables_.blockDevices = Utf8ToUtf16((root_ / "sys" / "dev" / "block").string());
    tables_.mountInfo = Utf8ToUtf16((root_ / "mountinfo").string());
  }
  void TearDown() override { fs::remove_all(root_); }

  // A device folder of the tree, and the link by number to it.
  fs::path Device(const std::string& relative, const std::string& number) {
    const fs::path folder = root_ / "sys" / "devices" / relative;
    fs::create_directories(folder);
    std::ofstream(folder / "dev") << number << "\n";
    fs::create_directory_symlink(folder, root_ / "sys" / "dev" / "block" / number);
    return folder;
  }
  bool OnSource(const fs::path& folder, const fs::path& source) const {
    return FolderLiesOnSource(Utf8ToUtf16(folder.string()), Utf8ToUtf16(source.string()), tables_);
  }

  fs::path root_;
  dev_t folderDevice_ = 0;
  DeviceTables tables_;
};

TEST_F(SameDisk, ALoopDeviceReadingTheSourceFile) {
  const fs::path loop = Device("virtual/block/loop9", Number(folderDevice_));
  fs::create_directories(loop / "loop");
  std::ofstream(loop / "loop" / "backing_file") << (root_ / "disk.img").string() << "\n";
  EXPECT_TRUE(OnSource(root_ / "out", root_ / "disk.img"));
  EXPECT_TRUE(OnSource(root_ / "out" / "not" / "made" / "yet", root_ / "disk.img")) << "its nearest folder counts";
  EXPECT_FALSE(OnSource(root_ / "out", root_ / "other.img"));
}

TEST_F(SameDisk, APartitionOfTheSourceDiskButNotItsSibling) {
  const auto disk = AnyBlockDevice(folderDevice_);
  if (!disk) GTEST_SKIP() << "no block device in /dev to stand for a disk";
  struct stat info {};
  ASSERT_EQ(stat(disk->c_str(), &info), 0);
  // The folder's file system is partition 1 of that disk.
  const fs::path whole = root_ / "sys" / "devices" / "block" / "disk9";
  fs::create_directories(whole);
  std::ofstream(whole / "dev") << Number(info.st_rdev) << "\n";
  const fs::path partition = Device("block/disk9/disk9p1", Number(folderDevice_));
  std::ofstream(partition / "partition") << "1\n";
  EXPECT_TRUE(OnSource(root_ / "out", *disk));
  EXPECT_FALSE(OnSource(root_ / "out", root_ / "disk.img")) << "a file is no disk";
  // Without "partition" the same folder is a disk of its own, not part of that one.
  fs::remove(partition / "partition");
  EXPECT_FALSE(OnSource(root_ / "out", *disk));
}

TEST_F(SameDisk, ADeviceNumberKnownOnlyFromTheMountTable) {
  const auto disk = AnyBlockDevice(folderDevice_);
  if (!disk) GTEST_SKIP() << "no block device in /dev to stand for a disk";
  // btrfs: the folder's device number is no block device; the mount table names the one
  // it was mounted from.
  std::ofstream(root_ / "mountinfo") << "30 1 0:99 / /elsewhere rw - ext4 /dev/nothing rw\n"
                                      << "31 1 " << Number(folderDevice_) << " / /mnt rw,relatime shared:1 - btrfs "
                                      << disk->string() << " rw\n";
  EXPECT_TRUE(OnSource(root_ / "out", *disk));
  std::ofstream(root_ / "mountinfo") << "31 1 " << Number(folderDevice_) << " / /mnt rw - tmpfs tmpfs rw\n";
  EXPECT_FALSE(OnSource(root_ / "out", *disk));
}

}  // namespace
}  // namespace salvor::os
