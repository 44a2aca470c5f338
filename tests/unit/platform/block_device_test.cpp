/*
 * Checks reads at arbitrary offsets through a device that works in whole sectors. The sector
 * arithmetic and the device names are tested on their own, from tables. The fixture then writes a
 * patterned file, which the tests open as a BlockDevice and compare with what the File class reads
 * from the same place. Injected read faults drive the retry path, and the last test looks at the
 * drives of the running system.
 */
#include "platform/block_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/device_names.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/sector_span.h"
#include "platform/system.h"
#include "platform/system_drives.h"
#include "platform/utf8.h"
#include "test_paths.h"

namespace salvor::os {
namespace {

TEST(SectorSpanTest, CoversTheRequestWithWholeSectors) {
  struct Case {
    uint64_t offset, length;
    uint32_t sector;
    uint64_t first, spanLength;
  };
  // In the fourth row the request ends at 4095 + 4098 = 8193, one byte into the third sector, so
  // the span runs from 0 to 12288. In the last row offset plus length would wrap past 64 bits; the
  // start is still rounded down, but the length must be 0.
  const Case cases[] = {
      {0, 512, 512, 0, 512},                 // aligned already
      {1, 1, 512, 0, 512},                   // inside one sector
      {511, 2, 512, 0, 1024},                // across a boundary
      {4095, 4098, 4096, 0, 3 * 4096},       // both ends unaligned
      {8192, 0, 4096, 8192, 0},              // nothing asked
      {10000, 5000, 4096, 8192, 8192},       // 10000..15000 in 8192..16384
      {UINT64_MAX - 10, 100, 512, (UINT64_MAX - 10) & ~uint64_t{511}, 0},  // stops at the top
  };
  for (const Case& c : cases) {
    const SectorSpan span = CoveringSectors(c.offset, c.length, c.sector);
    EXPECT_EQ(span.offset, c.first) << c.offset << "+" << c.length;
    EXPECT_EQ(span.length, c.spanLength) << c.offset << "+" << c.length;
  }
  // The accepted samples are powers of two from 512 to 65536. 256 and 131072 lie just outside that
  // range, and 1000 lies inside it without being a power of two.
  for (uint64_t size : {512u, 4096u, 65536u}) EXPECT_TRUE(IsUsableSectorSize(size)) << size;
  for (uint64_t size : {0u, 256u, 1000u, 131072u}) EXPECT_FALSE(IsUsableSectorSize(size)) << size;
}

TEST(DeviceNamesTest, ReadsTheSystemsDeviceNamesOnly) {
  struct Case {
    std::u16string_view path;
    bool device;
    DeviceKind kind;
    uint32_t number;
    char16_t letter;
  };
  // Both prefixes and any letter case are taken, and a drive letter comes back in upper case. The
  // refused rows show the limits on the number: it may not be missing, start with a needless zero,
  // run to five digits or be followed by more text.
  const Case cases[] = {
      {u"\\\\.\\PhysicalDrive0", true, DeviceKind::Disk, 0, 0},
      {u"\\\\.\\physicaldrive12", true, DeviceKind::Disk, 12, 0},
      {u"\\\\?\\PhysicalDrive3", true, DeviceKind::Disk, 3, 0},
      {u"\\\\.\\CdRom1", true, DeviceKind::Cdrom, 1, 0},
      {u"\\\\.\\e:", true, DeviceKind::Volume, 0, u'E'},
      {u"\\\\.\\E:\\", false, {}, 0, 0},                  // the volume's root folder
      {u"\\\\.\\PhysicalDrive", false, {}, 0, 0},
      {u"\\\\.\\PhysicalDrive01", false, {}, 0, 0},
      {u"\\\\.\\PhysicalDrive12345", false, {}, 0, 0},
      {u"\\\\.\\PhysicalDrive1\\x", false, {}, 0, 0},
      {u"\\\\.\\1:", false, {}, 0, 0},
      {u"C:\\images\\PhysicalDrive0", false, {}, 0, 0},
      {u"\\\\?\\C:\\disk.img", false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<DeviceName> name = ParseDeviceName(c.path);
    ASSERT_EQ(name.has_value(), c.device) << Utf16ToUtf8(c.path);
    // After the assertion an empty result is the one this row expects, and it has no fields to
    // compare.
    if (!name) continue;
    EXPECT_EQ(name->kind, c.kind) << Utf16ToUtf8(c.path);
    EXPECT_EQ(name->number, c.number) << Utf16ToUtf8(c.path);
    EXPECT_EQ(name->letter, c.letter) << Utf16ToUtf8(c.path);
  }
  EXPECT_EQ(DiskDeviceName(10), u"\\\\.\\PhysicalDrive10");
  EXPECT_EQ(VolumeDeviceName(u'E'), u"\\\\.\\E:");
  EXPECT_TRUE(ParseDeviceName(DiskDeviceName(7)).has_value());
}

// Holds a file on disk and the same bytes in memory. The file is made anew for every test and
// removed afterwards, so no test depends on another's reads.
class BlockDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_paths::ScratchDirectory("block_device");
    ASSERT_TRUE(CreateDirectories(dir_));
    path_ = dir_ + u"\\disk image.bin";
    // Past the bounce buffer and not a whole number of 4096-byte sectors.
    bytes_.resize((5u << 19) + 777);
    // The product alone repeats every 256 bytes, which would make all 512-byte sectors equal.
    // Adding the sector number i >> 9 shifts each sector's values by one from its neighbour's, so
    // a read that lands one sector off gives different bytes.
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    Result<File> file = File::Open(path_, FileAccess::ReadWrite, FileCreation::CreateAlways);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write(bytes_.data(), static_cast<uint32_t>(bytes_.size())));
  }
  void TearDown() override {
    (void)RemoveFile(path_);
    (void)RemoveDirectory(dir_);
  }
  // The same bytes read plainly, through the file class.
  std::vector<uint8_t> PlainRead(uint64_t offset, size_t length) {
    // Keeps these reads out of the fault counting, so a check made while a fault is armed neither
    // uses up the count nor receives the failure.
    const UncountedCalls own;
    Result<File> file = File::Open(path_, FileAccess::Read, FileCreation::OpenExisting);
    EXPECT_TRUE(file);
    if (!file) return {};
    std::vector<uint8_t> out(length);
    EXPECT_TRUE(file->Seek(static_cast<int64_t>(offset), SeekOrigin::Begin));
    const Result<uint32_t> got = file->Read(out.data(), static_cast<uint32_t>(length));
    // A request past the end gives a shorter vector and a failed read an empty one, so comparing
    // vectors compares lengths too.
    out.resize(got.value_or(0));
    return out;
  }
  std::u16string dir_, path_;
  std::vector<uint8_t> bytes_;
};

TEST_F(BlockDeviceTest, AlignedReaderGivesTheBytesOfPlainReads) {
  for (uint32_t sector : {512u, 4096u}) {
    Result<BlockDevice> device = BlockDevice::Open(path_, sector);
    ASSERT_TRUE(device) << Utf16ToUtf8(device.error().systemText);
    EXPECT_EQ(device->SectorSize(), sector);
    EXPECT_EQ(device->Size(), bytes_.size());
    const uint64_t end = bytes_.size();
    const struct {
      uint64_t offset;
      size_t length;
    } reads[] = {
        {0, 4096},               // aligned
        {1, 10},                 // inside a sector
        {4090, 20},              // across a sector boundary
        {12345, (1u << 20) + 3}, // longer than the bounce buffer, both ends unaligned
        {(1u << 20) - 100, 300}, // across the bounce buffer's end
        {end - 1000, 4000},      // past the end: stops there
        {end, 16},               // at the end: nothing
        {end + 8192, 16},        // beyond it: nothing
    };
    for (const auto& r : reads) {
      // The filler makes it likely that a byte reported as read but never stored differs from the
      // file's pattern.
      std::vector<uint8_t> got(r.length, 0xEE);
      const Result<size_t> n = device->Read(r.offset, got.data(), got.size());
      ASSERT_TRUE(n) << r.offset;
      // Cut to the reported count, so a wrong count fails the comparison as well. At end - 1000
      // with 4000 bytes asked, both sides must hold 1000.
      got.resize(*n);
      EXPECT_EQ(got, PlainRead(r.offset, r.length)) << "sector " << sector << " at " << r.offset << "+" << r.length;
    }
  }
}

// A refused read of many sectors is read again one sector at a time; a refused read of
// one sector is the error.
TEST_F(BlockDeviceTest, ARefusedReadIsReadAgainSectorBySector) {
  Result<BlockDevice> device = BlockDevice::Open(path_, 4096);
  ASSERT_TRUE(device);
  // The first request ends at 20100, which rounds up to 20480: one refused call and five single
  // sectors make 6 calls. In the second, call 1 reads the first 1 MiB, call 2 is refused for the
  // remaining 8192 bytes, and two sector reads follow, 4 calls in all.
  const struct {
    uint64_t offset;
    size_t length;
    uint32_t failingCall;
    uint32_t calls;  // the refused one, then one a sector
  } cases[] = {
      {100, 20000, 1, 1 + 5},                 // 0..20480: five sectors
      {0, (1u << 20) + 8192, 2, 2 + 2},       // the second chunk, two sectors
  };
  for (const auto& c : cases) {
    FailNthCall(FileCall::Read, c.failingCall, InjectedError::IoError);
    std::vector<uint8_t> got(c.length);
    const Result<size_t> n = device->Read(c.offset, got.data(), got.size());
    // The fault and the count are looked at before the fault is cleared and before PlainRead does
    // its own reading.
    EXPECT_TRUE(InjectedFaultFired(FileCall::Read));
    EXPECT_EQ(CountedCalls(FileCall::Read), c.calls) << c.offset;
    ClearInjectedFaults();
    ASSERT_TRUE(n) << c.offset;
    got.resize(*n);
    EXPECT_EQ(got, PlainRead(c.offset, c.length)) << c.offset;
  }
  // Bytes 5000 to 5100 lie inside the one sector 4096..8192, so there is no smaller piece to fall
  // back on.
  FailNthCall(FileCall::Read, 1, InjectedError::IoError);
  uint8_t sector[100];
  const Result<size_t> refused = device->Read(5000, sector, sizeof sector);
  ClearInjectedFaults();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().systemCode, 0u);
}

TEST_F(BlockDeviceTest, FilesAreNoDevicesAndMissingOnesFailToOpen) {
  EXPECT_FALSE(IsDevicePath(path_));
  EXPECT_FALSE(IsDevicePath(dir_));
  Result<BlockDevice> missing = BlockDevice::Open(dir_ + u"\\no such disk.img");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FsErrorKind::NotFound);
}

// What the system itself reports. Windows (Wine too) has lettered volumes; POSIX reports
// none here.
TEST(SystemDrivesTest, LettersTheSystemReports) {
  const SystemDrives drives = ListSystemDrives();
  // WindowsDirectory() has no value on POSIX, which makes it the platform check here.
  if (!WindowsDirectory()) {
    EXPECT_TRUE(drives.volumes.empty());
    EXPECT_TRUE(drives.disks.empty());
    GTEST_SKIP() << "POSIX lists its block devices in the Sleuth Kit engine";
  }
  // Windows puts itself on a lettered volume.
  const char16_t systemLetter = WindowsDirectory()->empty() ? 0 : (*WindowsDirectory())[0];
  const VolumeFacts* system = nullptr;
  for (const VolumeFacts& v : drives.volumes) {
    if (v.letter == systemLetter) system = &v;
  }
  // An assertion and not an expectation, because the lines below dereference the pointer.
  ASSERT_NE(system, nullptr) << "the Windows folder's volume is listed";
  EXPECT_EQ(system->kind, VolumeKind::Fixed);
  EXPECT_GT(system->size, 0u);
  EXPECT_FALSE(system->fileSystem.empty());
  // An empty list of disks passes. A disk that is listed must have a size and a path that
  // ParseDeviceName can read.
  for (const DiskFacts& d : drives.disks) {
    EXPECT_GT(d.size, 0u) << d.number;
    EXPECT_TRUE(ParseDeviceName(d.devicePath).has_value());
  }
}

}  // namespace
}  // namespace salvor::os
