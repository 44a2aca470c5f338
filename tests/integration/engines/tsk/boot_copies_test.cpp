// A file system whose boot sector or superblock is zeroed is read through its own copy:
// every file as it was, live files live, and the repair told; a copy whose own fields
// contradict where it lies is refused with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "engine_harness.h"
#include "lost_partitions.h"

namespace salvor::tsk_test {
namespace {

namespace fs = std::filesystem;

// The GPT disk's first partition: NTFS with the helper, else FAT32.
const std::u16string kFirstGptVolume = SALVOR_TSK_HAS_NTFS ? u"CUT NTFS" : u"CUT FAT";

std::string Problems(const ParseLog& log) {
  std::string text;
  for (const auto& [where, reason] : log.problems) text += U8(where) + ": " + U8(reason) + "\n";
  for (const auto& [where, reason] : log.repairs) text += "repaired " + U8(where) + ": " + U8(reason) + "\n";
  return text;
}

// Files read through a copy nothing confirms are marked in their save's reason.
constexpr const char* kFatMark = "its chain was read through the second FAT, which no checksum confirms";
constexpr const char* kExtMark =
    "its inode was found through the group descriptors of the copy in group 1, which no checksum confirms";

TEST(TskBootCopies, ZeroedStartIsReadThroughItsCopyAndTold) {
  struct Case {
    const char* image;
    std::u16string volume;
    std::string told;
    int files;  // regular files the file system was given
    std::string mark = {};  // the reason of a marked file's save
    std::set<std::string> marked = {};  // the files whose saves carry it
  };
  const std::set<std::string> all = {"chunk.bin", "f1.bin", "f2.bin", "f3.bin", "f4.bin", "small.txt"};
  std::vector<Case> cases = {
      {"damaged/zeroed_ext4_sb.img", u"zeroed ext", "primary superblock unreadable; read through the copy in group 1", 6},
      {"damaged/zeroed_ext4_gpt.img", u"cut ext", "primary superblock unreadable; read through the copy in group 1", 5},
      // Without checksums the backup descriptors are confirmed by nothing: every file found
      // through them is marked; with them, none is.
      {"damaged/zeroed_ext2_start.img", u"zeroed ext2",
       "primary superblock and group descriptors unreadable; read through the copy in group 1", 6, kExtMark, all},
      {"damaged/zeroed_ext4_start.img", u"zeroed ext4",
       "primary superblock and group descriptors unreadable; read through the copy in group 1", 6},
      {"damaged/zeroed_ext4_gdt.img", u"zeroed ext4",
       "group descriptors unreadable (group 0's does not hold); read through the copy in group 1", 6},
      // sparse_super2: the copy in the last group, named by the superblock's backup list.
      {"damaged/sparse2_ext4.img", u"sparse two",
       "primary superblock and group descriptors unreadable; read through the copy in group 10", 6},
      {"damaged/zeroed_fat32_boot.img", u"ZEROED FAT",
       "boot sector unreadable; read through the backup boot sector (sector 6)", 2},
      // FAT32's root folder has a chain of its own.
      {"damaged/zeroed_fat32_fat.img", u"ZEROED FAT",
       "first FAT disagrees with the folder tree (0 of 3 chains fit); read through the second FAT (3 of 3)", 2, kFatMark,
       {"f1.bin", "small.txt"}},
      // Only the chains that pass the damaged part of the table are marked.
      {"damaged/zeroed_fat32_far.img", u"FAR FAT",
       "first FAT disagrees with the folder tree (4 of 7 chains fit); read through the second FAT (7 of 7)", 5, kFatMark,
       {"f1.bin", "small.txt"}},
      {"damaged/zeroed_fat12.img", u"FLOPPY",
       "first FAT disagrees with the folder tree (0 of 2 chains fit); read through the second FAT (2 of 2)", 2, kFatMark,
       {"f1.bin", "small.txt"}},
      {"damaged/zeroed_exfat_boot.img", u"SALVOR EX",
       "boot region unreadable; read through the backup boot region (sector 12)", 0},
  };
  if (SALVOR_TSK_HAS_NTFS) {
    cases.push_back({"damaged/zeroed_ntfs_boot.img", u"ZEROED NTFS",
                     "boot sector unreadable; read through the backup boot sector (the last sector)", 2});
    cases.push_back(
        {"damaged/zeroed_ntfs_mft.img", u"ZEROED NTFS", "MFT records 0-3 fail their fixups; read through $MFTMirr", 2});
    // A mirror of 16 records: the root folder's (5) read through it too; f1.bin's record
    // lies past it (below).
    cases.push_back(
        {"damaged/mirror16_ntfs.img", u"MIRROR NTFS", "MFT records 0-3, 5 fail their fixups; read through $MFTMirr", 2});
  }
  const fs::path originals = ImagePath("damaged/content");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string path = ImagePath(c.image);
    const ParseLog log = Parse(path);
    ASSERT_GT(log.result, 0) << Problems(log);
    // A repair loses nothing: it is told as one, never as a problem.
    bool told = false;
    for (const auto& [where, reason] : log.repairs) told |= where == c.volume && U8(reason) == c.told;
    EXPECT_TRUE(told) << Problems(log);
    for (const auto& [where, reason] : log.problems) EXPECT_NE(where, c.volume) << Problems(log);
    const ScratchFolder out("tsk_boot_copies");
    int files = 0;
    for (const Recorded& r : log.elements) {
      if (r.type != UGFile) continue;
      // The GPT disk's first partition is undamaged and not this case's concern.
      bool inRepaired = false;
      for (const Recorded& v : log.elements) inRepaired |= v.type == UGVolume && v.name == c.volume && v.id == r.volumeId;
      if (!inRepaired) continue;
      SCOPED_TRACE(U8(r.name));
      ++files;
      EXPECT_EQ(r.attributes.find(u"DELETED"), std::u16string::npos) << "a live file stays live";
      const fs::path folder = fs::path(out.path()) / std::to_string(r.volumeId);
      fs::create_directories(folder);
      ASSERT_EQ(SaveInto(path, r, folder.string()), 1);
      const LastSave last = LastSaveOfThread();
      EXPECT_EQ(Sha256Of(ReadAll(originals / U8(r.name))), last.sha256) << "byte for byte";
      EXPECT_EQ(ReadAll(folder / U8(r.name)), ReadAll(originals / U8(r.name))) << "byte for byte";
      EXPECT_EQ(U8(last.reason), c.marked.contains(U8(r.name)) ? c.mark : "");
    }
    EXPECT_EQ(files, c.files);
  }
}

// A record the mirror does not hold stays damaged, and the problem names it.
TEST(TskBootCopies, RecordPastTheMirrorIsNamed) {
  if (!SALVOR_TSK_HAS_NTFS) GTEST_SKIP() << "no NTFS helper";
  const ParseLog log = Parse(ImagePath("damaged/mirror16_ntfs.img"));
  ASSERT_EQ(log.problems.size(), 1u) << Problems(log);
  EXPECT_EQ(log.problems[0].first, u"MIRROR NTFS/f1.bin");
  EXPECT_TRUE(U8(log.problems[0].second)
                  .starts_with("not listed: its MFT record 64 cannot be read, and $MFTMirr holds no copy of it (only "
                               "records 0-15): "))
      << Problems(log);
}

// A host without the repair sink hears of the repair as before, through the problem sink.
TEST(TskBootCopies, RepairReachesTheProblemSinkWithoutARepairSink) {
  const ParseLog log = Parse(ImagePath("damaged/zeroed_ext4_sb.img"), {.repairSink = false});
  ASSERT_GT(log.result, 0) << Problems(log);
  EXPECT_TRUE(log.repairs.empty());
  ASSERT_EQ(log.problems.size(), 1u) << Problems(log);
  EXPECT_EQ(log.problems[0].first, u"zeroed ext");
  EXPECT_EQ(U8(log.problems[0].second), "primary superblock unreadable; read through the copy in group 1");
}

TEST(TskBootCopies, LyingCopyIsRefusedWithTheReason) {
  struct Case {
    const char* image;
    std::u16string where;
    std::string reason;
    bool opens;  // the file system opens all the same (through its first table)
  };
  std::vector<Case> cases = {
      {"damaged/lying_ext4_sb.img", u"Partition 1",
       "no file system libtsk can open: *; the copy in group 1 is refused: it names group 5", false},
      {"damaged/lying_sparse2_ext4.img", u"Partition 1",
       "no file system libtsk can open: *; the copy in group 10 is refused: it lies in a group its backup list does not "
       "name (groups 1 and 9)",
       false},
      {"damaged/unsummed_ext4_sb.img", u"Partition 1",
       "no file system libtsk can open: *; the copy in group 1 is refused: it fails its checksum", false},
      {"damaged/lying_fat32_fat.img", u"Partition 1 (FAT32)",
       "the two FATs disagree; the second is refused: 0 of 3 chains fit the folders' entries (the first: 0 of 3), 3 "
       "of its chains loop",
       true},
      {"damaged/lying_fat12.img", u"FLOPPY",
       "the two FATs disagree; the second is refused: 0 of 2 chains fit the folders' entries (the first: 0 of 2), 2 "
       "of its chains loop",
       true},
  };
  if (SALVOR_TSK_HAS_NTFS)
    cases.push_back({"damaged/lying_ntfs_boot.img", u"Partition 1",
                     "no file system libtsk can open: *; the backup boot sector is refused: it gives 32766 sectors, "
                     "not the 32767 before it",
                     false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const ParseLog log = Parse(ImagePath(c.image));
    EXPECT_TRUE(log.repairs.empty()) << "a refused copy repairs nothing: " << Problems(log);
    ASSERT_EQ(log.problems.size(), 1u) << Problems(log);
    EXPECT_EQ(log.problems[0].first, c.where);
    // libtsk's own words stand at the star.
    const std::string reason = U8(log.problems[0].second);
    const size_t star = c.reason.find('*');
    if (star == std::string::npos) {
      EXPECT_EQ(reason, c.reason);
    } else {
      EXPECT_TRUE(reason.starts_with(c.reason.substr(0, star))) << reason;
      EXPECT_TRUE(reason.ends_with(c.reason.substr(star + 1))) << reason;
    }
    bool listed = false;
    for (const Recorded& r : log.elements) listed |= r.type == UGVolume;
    EXPECT_EQ(listed, c.opens);
  }
}

// A disk whose table is lost: every file system behind it is found by its boot sector or
// superblock, named by its label or where it starts, and every file read as it was.
TEST(TskBootCopies, LostTableIsFoundByScanningForFileSystems) {
  struct Case {
    const char* image;
    std::map<std::u16string, std::vector<std::string>> volumes;  // name: its files
    size_t listed;  // volumes the table gave
  };
  std::vector<Case> cases = {
      {"damaged/lost_mbr.img", {{u"LOST FAT", {"f1.bin", "pic.png"}}, {u"Found at 57.0 MiB (EXT4)", {"f3.bin"}}}, 0},
      {"damaged/lost_gpt.img",
       {{kFirstGptVolume, {"f1.bin", "f2.bin", "f3.bin", "f4.bin", "small.txt"}},
        {u"cut ext", {"f1.bin", "f2.bin", "f3.bin", "f4.bin", "small.txt"}}},
       0},
      // The table lists the last of three: the two before it are found beside it.
      {"damaged/partial_mbr.img", {{u"Partition 1 (EXT4)", {"f3.bin"}}, {u"LOST FAT", {"f1.bin", "pic.png"}}}, 1},
  };
  if (SALVOR_TSK_HAS_NTFS) {
    cases[0].volumes[u"Found at 41.0 MiB (NTFS)"] = {"f2.bin"};
    cases[2].volumes[u"Found at 41.0 MiB (NTFS)"] = {"f2.bin"};
  }
  const fs::path originals = ImagePath("damaged/content");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string path = ImagePath(c.image);
    // Carving too: a found file system is walked, never carved again as unpartitioned
    // space (its live picture would come back as a carved one).
    const ParseLog log = Parse(path, {.carve = true});
    ASSERT_GT(log.result, 0) << Problems(log);
    ASSERT_EQ(log.problems.size(), 1u) << Problems(log);
    EXPECT_EQ(log.problems[0].first, u"Partition table");
    const size_t foundCount = c.volumes.size() - c.listed;
    EXPECT_EQ(U8(log.problems[0].second),
              c.listed == 0 ? "missing, or lists no partition that opens; " + std::to_string(foundCount) +
                                  " file systems found by their boot sectors and superblocks"
                            : "lists " + std::to_string(c.listed) + " of the disk's file systems; " + std::to_string(foundCount) +
                                  " more found beside its partitions by their boot sectors and superblocks");
    std::map<uint64_t, std::u16string> volumeOf;
    for (const Recorded& r : log.elements) {
      if (r.type == UGVolume) volumeOf[r.id] = r.name;
    }
    std::map<std::u16string, std::vector<std::string>> found;
    for (const auto& [id, name] : volumeOf) {
      // The space outside the file systems is carved as volumes of its own.
      if (!name.ends_with(u"(no file system)") && name != u"Unpartitioned space") found[name];
    }
    const ScratchFolder out("tsk_lost_table");
    for (const Recorded& r : log.elements) {
      if (r.type != UGFile) continue;
      SCOPED_TRACE(U8(r.name));
      found[volumeOf[r.volumeId]].push_back(U8(r.name));
      EXPECT_EQ(r.attributes.find(u"DELETED"), std::u16string::npos);
      EXPECT_EQ(r.attributes.find(u"CARVED"), std::u16string::npos) << U8(volumeOf[r.volumeId]);
      const fs::path folder = fs::path(out.path()) / std::to_string(r.volumeId);
      fs::create_directories(folder);
      ASSERT_EQ(SaveInto(path, r, folder.string()), 1);
      const fs::path original = r.name == u"pic.png" ? fs::path(ImagePath("damaged/pic.png")) : originals / U8(r.name);
      EXPECT_EQ(ReadAll(folder / U8(r.name)), ReadAll(original)) << "byte for byte";
    }
    for (auto& [name, files] : found) std::sort(files.begin(), files.end());
    EXPECT_EQ(found, c.volumes);
  }
}

// The scan reads one place per boundary, reports each, and a cancel stops it there.
TEST(TskBootCopies, LostTableScanReportsEachPlaceAndStopsOnCancel) {
  const std::string path = ImagePath("damaged/lost_mbr.img");
  TSK_IMG_INFO* image = tsk_img_open_utf8_sing(path.c_str(), TSK_IMG_TYPE_DETECT, 0);
  ASSERT_NE(image, nullptr);
  struct Run {
    int cancelAt;  // places reported before the cancel (0: never)
    size_t found;
  };
  for (const Run run : {Run{0, 2}, Run{3, 1}, Run{1, 0}}) {
    SCOPED_TRACE(run.cancelAt);
    std::vector<uint64_t> reported, opened;
    const auto found = salvor::tsk::FindLostFileSystems(
        image,
        [&](uint64_t offset) -> uint64_t {
          opened.push_back(offset);
          // The FAT32 at 1 MiB and the ext4 at 57 MiB, by their sizes; nothing else opens.
          return offset == (1u << 20) ? 40u << 20 : offset == (57u << 20) ? 39u << 20 : 0;
        },
        [&](uint64_t done) {
          reported.push_back(done);
          return run.cancelAt == 0 || static_cast<int>(reported.size()) < run.cancelAt;
        });
    EXPECT_EQ(found.size(), run.found);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(std::adjacent_find(reported.begin(), reported.end()), reported.end()) << "one read per place";
    if (run.cancelAt != 0) {
      EXPECT_EQ(reported.size(), static_cast<size_t>(run.cancelAt)) << "nothing read after the cancel";
      continue;
    }
    EXPECT_EQ(reported.front(), 63u * 512) << "the first cylinder's partition";
    // After the FAT32 its end is looked at first, and nothing inside it.
    const auto afterFat = std::find(reported.begin(), reported.end(), 1u << 20) + 1;
    ASSERT_NE(afterFat, reported.end());
    EXPECT_EQ(*afterFat, 41u << 20);
    for (uint64_t at : opened) EXPECT_TRUE(at <= (1u << 20) || at >= (41u << 20)) << at;
  }
  tsk_img_close(image);
}

}  // namespace
}  // namespace salvor::tsk_test

namespace salvor::tsk_test {
namespace {

// Every damaged image, lying copies among them, read and saved whole with orphans and
// carving on: the engine comes back from each (no crash, no hang: the test's timeout),
// and everything it writes lies in the output folder it was given.
TEST(TskBootCopies, EveryDamagedImageIsReadWithinItsOutput) {
  const fs::path damaged = ImagePath("damaged");
  std::vector<fs::path> images;
  for (const fs::directory_entry& e : fs::directory_iterator(damaged)) {
    if (e.is_regular_file() && (e.path().extension() == ".img" || e.path().extension() == ".E01")) images.push_back(e.path());
  }
  std::sort(images.begin(), images.end());
  ASSERT_GE(images.size(), 30u) << "the damaged images are made";
  size_t saved = 0;
  for (const fs::path& image : images) {
    SCOPED_TRACE(image.filename().string());
    const ParseLog log = Parse(image.string(), {.searchOrphans = true, .carve = true});
    EXPECT_GE(log.result, 0);
    const ScratchFolder scratch("tsk_hostile");
    const fs::path out = fs::path(scratch.path()) / "out";
    fs::create_directories(out);
    for (const Recorded& r : log.elements) {
      if (r.type != UGFile) continue;
      const fs::path folder = out / std::to_string(r.id);
      fs::create_directory(folder);
      EXPECT_GE(SaveInto(image.string(), r, folder.string()), 0) << U8(r.name);
      const std::string kept = U8(LastSaveOfThread().path);
      if (!kept.empty()) {
        EXPECT_EQ(fs::path(kept).parent_path(), folder) << kept;
        ++saved;
      }
    }
    for (const fs::directory_entry& e : fs::directory_iterator(scratch.path())) EXPECT_EQ(e.path(), out);
  }
  EXPECT_GE(saved, 100u) << "the images' files are saved";
}

}  // namespace
}  // namespace salvor::tsk_test
