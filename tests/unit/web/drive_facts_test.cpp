// The engine's facts of drives the plug-in's form shows as "N/A": size and file systems by
// the form's row name, a disk with its partitions' file systems, and numbers from the
// engine that make no size ignored.
#include "drive_facts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "plugin_session.h"

namespace salvor::web {
namespace {

DriveEntry Entry(const char* type, const char* fileSystem, double sizeMb, char letter = 0) {
  DriveEntry e{};
  e.letter = letter;
  std::strncpy(e.typeText, type, sizeof e.typeText - 1);
  std::strncpy(e.fileSystem, fileSystem, sizeof e.fileSystem - 1);
  e.size = sizeMb;
  return e;
}

TEST(DriveFacts, DisksGatherTheirPartitionsFileSystems) {
  const DriveEntry entries[] = {
      Entry("HDD sda", "", 476940.0234375), Entry("HDD sda1", "vfat", 512), Entry("HDD sda2", "ext4", 476427),
      Entry("HDD sdb", "exfat", 30528),  // a stick without partitions
      Entry("HDD nvme0n1", "", 1000), Entry("HDD nvme0n1p1", "ntfs", 999),
      Entry("HDD sdab", "", 8),  // named like sda's partition, but after another disk
      Entry("CDROM sr0", "iso9660", 700),
      Entry("C", "NTFS", 100, 'C'),  // a drive with a letter: the form says it all
  };
  const auto facts = FactsOfDrives(entries, static_cast<int32_t>(std::size(entries)));
  const struct {
    const char16_t* name;
    uint64_t bytes;
    std::vector<std::string> fileSystems;
  } cases[] = {
      {u"HDD sda", 500107862016ULL, {"vfat", "ext4"}},
      {u"HDD sda1", 512ULL << 20, {"vfat"}},
      {u"HDD sdb", 30528ULL << 20, {"exfat"}},
      {u"HDD nvme0n1", 1000ULL << 20, {"ntfs"}},
      {u"HDD nvme0n1p1", 999ULL << 20, {"ntfs"}},
      {u"HDD sdab", 8ULL << 20, {}},
      {u"CDROM sr0", 700ULL << 20, {"iso9660"}},
  };
  for (const auto& c : cases) {
    const auto found = facts.find(c.name);
    ASSERT_NE(found, facts.end()) << cli::Utf8(c.name);
    EXPECT_EQ(found->second.bytes, c.bytes) << cli::Utf8(c.name);
    EXPECT_EQ(found->second.fileSystems, c.fileSystems) << cli::Utf8(c.name);
  }
  EXPECT_EQ(facts.count(u"C"), 0u);
}

TEST(DriveFacts, SizesThatAreNoSizeAreUnknown) {
  const DriveEntry entries[] = {
      Entry("HDD a", "", std::nan("")), Entry("HDD b", "", -5), Entry("HDD c", "", std::numeric_limits<double>::infinity()),
      Entry("HDD d", "", 1e300), Entry("HDD e", "", 0),
  };
  const auto facts = FactsOfDrives(entries, 5);
  EXPECT_EQ(facts.size(), 5u);
  for (const auto& [name, f] : facts) EXPECT_EQ(f.bytes, 0u) << cli::Utf8(name);
}

}  // namespace
}  // namespace salvor::web
