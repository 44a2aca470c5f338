#include "device_image.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/system.h"
#include "platform/system_drives.h"
#include "platform/utf8.h"

namespace salvor::portable {
namespace {

// What the system lists opens as a source of its size, or says why not; a file's path is
// left to the image readers.
TEST(DeviceImageTest, OpensTheDisksTheSystemLists) {
  EXPECT_FALSE(OpenDeviceImage(u"C:\\images\\disk.img").has_value());
  const bool windows = os::WindowsDirectory().has_value();
  // Where the system has no such devices a drive name is only a file's name.
  EXPECT_EQ(OpenDeviceImage(u"HDD Disk0").has_value(), windows && !os::ListSystemDrives().disks.empty());

  const os::SystemDrives drives = os::ListSystemDrives();
  if (drives.disks.empty()) GTEST_SKIP() << "the system lists no disks here (POSIX: the Sleuth Kit engine lists them)";
  std::string refusals;
  int opened = 0;
  for (const os::DiskFacts& disk : drives.disks) {
    std::optional<OpenedImage> image = OpenDeviceImage(disk.devicePath);
    ASSERT_TRUE(image.has_value()) << Utf16ToUtf8(disk.devicePath);
    if (!image->image) {
      EXPECT_FALSE(image->why.empty()) << "a disk that does not open says why";
      refusals += Utf16ToUtf8(disk.devicePath) + ": " + Utf16ToUtf8(image->why) + "; ";
      continue;
    }
    ++opened;
    EXPECT_EQ(image->image->size(), disk.size) << Utf16ToUtf8(disk.devicePath);
    uint8_t sector[512];
    EXPECT_EQ(image->image->Read(0, sector, sizeof sector), sizeof sector) << Utf16ToUtf8(disk.devicePath);
  }
  // Wine lists a disk of its own whose sectors answer no read, and an unprivileged user
  // may not read any.
  if (opened == 0) GTEST_SKIP() << "no listed disk can be read here: " << refusals;
}

}  // namespace
}  // namespace salvor::portable
