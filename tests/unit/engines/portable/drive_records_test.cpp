/*
 * Feeds made-up disks and volumes to DriveRecords and checks the list of drives that comes out, so
 * the results do not depend on the machine running the tests. Volumes with a letter come first,
 * then each disk followed by its partitions, and a partition is matched to its volume by disk
 * number and starting offset. The names in that list are also given to ParseDriveName, which must
 * accept each of them, so a change to how names are written has to be made on both sides.
 */
#include "drive_records.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

namespace salvor::portable {
namespace {

// An empty name stands for a partition without one of its own, as on the MBR disk below.
os::PartitionFacts Partition(uint32_t number, uint64_t offset, uint64_t length, uint8_t mbrType,
                             std::u16string name = {}) {
  os::PartitionFacts p;
  p.number = number;
  p.offset = offset;
  p.length = length;
  p.mbrType = mbrType;
  p.name = std::move(name);
  return p;
}

// Without an extent a volume is tied to no disk, as with the DVD drive and the network share
// below.
os::VolumeFacts Volume(char16_t letter, os::VolumeKind kind, std::u16string label, std::u16string fs, uint64_t size,
                       std::optional<os::VolumeExtent> extent = std::nullopt) {
  os::VolumeFacts v;
  v.letter = letter;
  v.kind = kind;
  v.label = std::move(label);
  v.fileSystem = std::move(fs);
  v.size = size;
  v.extent = extent;
  return v;
}

constexpr uint64_t kMiB = 1024 * 1024;

// A machine with an MBR disk (a primary, an extended container with a logical in it, an
// unused slot), a GPT stick, a DVD drive and a network share.
os::SystemDrives Machine() {
  os::SystemDrives drives;
  os::DiskFacts mbr;
  mbr.number = 0;
  mbr.devicePath = u"\\\\.\\PhysicalDrive0";
  mbr.size = 1000 * kMiB;
  mbr.model = u"ACME Disk 1000";
  // The container and the unused slot carry number 0, and neither appears in the expected list.
  // The logical partition has number 5 and starts at 302 MiB, inside the container that begins at
  // 301 MiB.
  mbr.partitions = {Partition(1, kMiB, 300 * kMiB, 0x07), Partition(0, 301 * kMiB, 600 * kMiB, 0x0F),
                    Partition(0, 0, 0, 0x00), Partition(5, 302 * kMiB, 500 * kMiB, 0x0C)};
  os::DiskFacts gpt;
  gpt.number = 2;
  gpt.devicePath = u"\\\\.\\PhysicalDrive2";
  gpt.size = 64 * kMiB;
  gpt.partitions = {Partition(1, kMiB, 62 * kMiB, 0, u"photos")};
  drives.disks = {mbr, gpt};
  // Each extent is a disk number and an offset that equals a partition's start: C is partition 1
  // of disk 0, E is partition 5 of disk 0 at 302 MiB, and R is partition 1 of disk 2.
  drives.volumes = {Volume(u'C', os::VolumeKind::Fixed, u"System", u"NTFS", 300 * kMiB, os::VolumeExtent{0, kMiB}),
                    Volume(u'D', os::VolumeKind::Cdrom, u"", u"", 0),
                    Volume(u'E', os::VolumeKind::Fixed, u"DATA", u"FAT32", 500 * kMiB,
                           os::VolumeExtent{0, 302 * kMiB}),
                    Volume(u'N', os::VolumeKind::Network, u"share", u"NTFS", 5 * kMiB),
                    Volume(u'R', os::VolumeKind::Removable, u"", u"", 62 * kMiB, os::VolumeExtent{2, kMiB})};
  return drives;
}

TEST(DriveRecordsTest, LettersFirstThenEachDiskWithItsPartitions) {
  const std::vector<DriveEntry> entries = DriveRecords(Machine());
  struct Expected {
    char letter;
    const char* type;
    const char* device;
    const char* fs;
    double mib;
  };
  // The network share cannot be read raw; the container and the unused slot hold no file
  // system; a partition takes its volume's file system, and its label unless GPT names it.
  const Expected expected[] = {
      {'C', "HDD", "System", "NTFS", 300},   {'D', "CDROM", "", "", 0},
      {'E', "HDD", "DATA", "FAT32", 500},    {'R', "HDD", "", "", 62},
      {0, "HDD Disk0", "ACME Disk 1000", "", 1000}, {0, "HDD Disk0p1", "System", "NTFS", 300},
      {0, "HDD Disk0p5", "DATA", "FAT32", 500},     {0, "HDD Disk2", "", "", 64},
      {0, "HDD Disk2p1", "photos", "", 62},
  };
  // Has to be fatal, because the loop indexes expected by the position in entries.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].letter, expected[i].letter) << i;
    EXPECT_STREQ(entries[i].typeText, expected[i].type) << i;
    EXPECT_STREQ(entries[i].deviceText, expected[i].device) << i;
    EXPECT_STREQ(entries[i].fileSystem, expected[i].fs) << i;
    EXPECT_DOUBLE_EQ(entries[i].size, expected[i].mib) << i;
  }
}

TEST(DriveRecordsTest, EveryListedNameOpensWhatItNames) {
  for (const DriveEntry& e : DriveRecords(Machine())) {
    // An entry with a letter is opened as a root such as C:\, the others by their type text. For
    // those the letter is 0, and the parsed choice must have letter 0 as well.
    const std::u16string name = e.letter != 0 ? std::u16string(1, static_cast<char16_t>(e.letter)) + u":\\"
                                              : Utf8ToUtf16(e.typeText);
    const std::optional<DriveChoice> choice = ParseDriveName(name);
    ASSERT_TRUE(choice) << e.typeText;
    EXPECT_EQ(choice->letter, static_cast<char16_t>(e.letter)) << e.typeText;
  }
  struct Case {
    std::u16string_view text;
    bool drive;
    char16_t letter;
    uint32_t disk, partition;
  };
  const Case cases[] = {
      {u"HDD Disk0", true, 0, 0, 0},      {u"HDD Disk12p3", true, 0, 12, 3},  {u"HDD Disk1p2:\\", true, 0, 1, 2},
      {u"e:", true, u'E', 0, 0},          {u"E:\\", true, u'E', 0, 0},        {u"HDD Disk", false, 0, 0, 0},
      {u"HDD Disk0p0", false, 0, 0, 0},   {u"HDD Disk01", false, 0, 0, 0},    {u"HDD Disk1p", false, 0, 0, 0},
      {u"HDD sda1", false, 0, 0, 0},      {u"E:\\disk.img", false, 0, 0, 0},  {u"disk.img", false, 0, 0, 0},
      {u"HDD Disk1p2p3", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<DriveChoice> choice = ParseDriveName(c.text);
    ASSERT_EQ(choice.has_value(), c.drive) << Utf16ToUtf8(c.text);
    if (!choice) continue;
    EXPECT_EQ(choice->letter, c.letter) << Utf16ToUtf8(c.text);
    EXPECT_EQ(choice->disk, c.disk) << Utf16ToUtf8(c.text);
    EXPECT_EQ(choice->partition, c.partition) << Utf16ToUtf8(c.text);
  }
}

TEST(DriveRecordsTest, StopsAtThirtyAndNeverCutsAName) {
  os::SystemDrives drives;
  os::DiskFacts disk;
  disk.number = 3;
  disk.size = 100 * kMiB;
  // 40 partitions: the list holds the disk and 29 of them. A label longer than its field
  // is cut within it.
  for (uint32_t n = 1; n <= 40; ++n) disk.partitions.push_back(Partition(n, n * kMiB, kMiB, 0x07));
  drives.disks.push_back(disk);
  os::DiskFacts far;
  far.number = 9999;
  far.size = kMiB;
  far.partitions = {Partition(128, kMiB, kMiB, 0x07)};  // "HDD Disk9999p128" is 16 characters
  // Disk 9999 goes in front of disk 3 and is listed first, so the entries follow the order given,
  // not the disk numbers.
  drives.disks.insert(drives.disks.begin(), far);
  drives.volumes = {Volume(u'F', os::VolumeKind::Removable, std::u16string(100, u'x'), u"exFAT", kMiB)};
  const std::vector<DriveEntry> entries = DriveRecords(drives);
  ASSERT_EQ(entries.size(), static_cast<size_t>(kMaxDriveEntries));
  // One character of the field is kept for the terminating zero, so the 100 letters are cut to the
  // field size less one.
  EXPECT_EQ(std::string(entries[0].deviceText), std::string(sizeof(DriveEntry::deviceText) - 1, 'x'));
  EXPECT_STREQ(entries[1].typeText, "HDD Disk9999");
  // Disk 3 comes straight after disk 9999: the partition whose name is too long is left out
  // altogether instead of being listed under a shortened name.
  EXPECT_STREQ(entries[2].typeText, "HDD Disk3");
  EXPECT_STREQ(entries[3].typeText, "HDD Disk3p1");
  // One volume, two disks and 27 partitions make up the 30 entries, so the list ends at p27.
  EXPECT_STREQ(entries.back().typeText, "HDD Disk3p27");
}

}  // namespace
}  // namespace salvor::portable
