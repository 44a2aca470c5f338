// Cut, hostile and unreadable parts of a source: what is there is reported and saved as
// far as it goes, and what is not is said (the problem sink, the last save's reason).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine_harness.h"

namespace salvor::tsk_test {
namespace {

namespace fs = std::filesystem;

bool HasProblem(const ParseLog& log, const std::u16string& where, const std::string& reasonPart) {
  for (const auto& [w, reason] : log.problems) {
    if (w == where && U8(reason).find(reasonPart) != std::string::npos) return true;
  }
  return false;
}

std::string Problems(const ParseLog& log) {
  std::string text;
  for (const auto& [where, reason] : log.problems) text += U8(where) + ": " + U8(reason) + "\n";
  return text;
}

std::vector<std::u16string> VolumeNames(const ParseLog& log) {
  std::vector<std::u16string> names;
  for (const Recorded& r : log.elements) {
    if (r.type == UGVolume) names.push_back(r.name);
  }
  return names;
}

const Recorded* Find(const ParseLog& log, const std::u16string& name) {
  for (const Recorded& r : log.elements) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

// The disk: partition 1 (NTFS, or FAT without the NTFS helper) at 1 MiB, partition 2
// (ext4) at 17 MiB, 16 MiB each.
const std::u16string kFirstVolume = SALVOR_TSK_HAS_NTFS ? u"CUT NTFS" : u"CUT FAT";

TEST(TskDamagedSource, CutGptDiskOpensEveryPartitionThatStartsInsideIt) {
  struct Case {
    const char* image;
    std::vector<std::u16string> volumes;
    bool secondPastTheEnd;
  };
  const Case cases[] = {
      {"damaged/gpt_cut_first.img", {kFirstVolume}, true},
      {"damaged/gpt_cut_second.img", {kFirstVolume, u"cut ext"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const ParseLog log = Parse(ImagePath(c.image));
    ASSERT_GT(log.result, 0) << "a protective MBR alone stands for the GPT";
    EXPECT_EQ(VolumeNames(log), c.volumes);
    EXPECT_EQ(HasProblem(log, u"Partition 2", "starts at byte 17825792, past the end of the image (8388608 bytes)"),
              c.secondPastTheEnd)
        << Problems(log);
    EXPECT_EQ(log.problems.size(), c.secondPastTheEnd ? 1u : 0u) << Problems(log);
  }
}

// Every file of the cut disk's partitions: what is saved is the start of the original,
// the result says whether it is all of it, and a file cut short is said to be.
TEST(TskDamagedSource, FileCutShortIsKeptUnderItsNameAsPartial) {
  const fs::path originals = ImagePath("damaged/content");
  for (const char* image : {"damaged/gpt_cut_first.img", "damaged/gpt_cut_second.img"}) {
    SCOPED_TRACE(image);
    const std::string path = ImagePath(image);
    const ParseLog log = Parse(path);
    const ScratchFolder out("tsk_cut");
    std::map<int32_t, int> results;
    for (const Recorded& r : log.elements) {
      if (r.type != UGFile) continue;
      SCOPED_TRACE(U8(r.name));
      const std::string original = ReadAll(originals / U8(r.name));
      ASSERT_EQ(r.size, original.size());
      const fs::path folder = fs::path(out.path()) / std::to_string(r.volumeId);
      fs::create_directories(folder);
      const int32_t result = SaveInto(path, r, folder.string());
      const LastSave last = LastSaveOfThread();
      ++results[result];
      const fs::path saved = folder / U8(r.name);
      if (result == 0) {
        EXPECT_FALSE(fs::exists(saved)) << "nothing read is nothing kept";
        EXPECT_TRUE(last.path.empty());
        EXPECT_TRUE(last.sha256.empty()) << "no hash of a file not kept";
        EXPECT_TRUE(U8(last.reason).starts_with("content stops at byte 0 of " + std::to_string(r.size) + ": "))
            << U8(last.reason);
        continue;
      }
      ASSERT_TRUE(fs::exists(saved));
      EXPECT_EQ(U8(last.path), saved.string());
      const std::string content = ReadAll(saved);
      EXPECT_EQ(last.sha256, Sha256Of(content)) << "the hash of what lies on disk, a part too";
      ASSERT_LE(content.size(), original.size());
      EXPECT_EQ(content, original.substr(0, content.size())) << "the start of the original";
      if (result == 1) {
        EXPECT_EQ(content.size(), original.size());
        EXPECT_TRUE(last.reason.empty()) << U8(last.reason);
      } else {
        EXPECT_EQ(result, kSavePartial);
        EXPECT_LT(content.size(), original.size());
        const std::string stops = "content stops at byte " + std::to_string(content.size()) + " of " +
                                  std::to_string(r.size) + ": ";
        EXPECT_TRUE(U8(last.reason).starts_with(stops)) << U8(last.reason);
        EXPECT_GT(last.reason.size(), stops.size()) << "libtsk's words follow";
      }
    }
    EXPECT_GT(results[1], 0);
    EXPECT_GT(results[kSavePartial], 0) << "the cut goes through a file";
    int files = 0;
    for (const Recorded& r : log.elements) files += r.type == UGFile;
    EXPECT_EQ(results[1] + results[kSavePartial] + results[0], files) << "no other result";
  }
}

TEST(TskDamagedSource, UnreadablePartsAreProblemsAndTheWalkGoesOn) {
  struct Case {
    const char* image;
    std::u16string where;
    std::string reason;
    std::vector<std::u16string> stillFound, notFound;
  };
  const Case cases[] = {
      // libtsk 4.11 fails on the extent tree of a 6,000-entry ext4 folder.
      {"damaged/wide_root.img", u"wide root", "its root folder could not be read (", {}, {u"file_with_a_longer_name_1.txt"}},
      {"damaged/wide_folder.img", u"wide folder/wide", "folder not read: ", {u"kept", u"after.txt"}, {}},
      // Refused before libtsk reads 4 GiB for it.
      {"damaged/hostile_sizes.img",
       u"hostile/bad",
       "folder not read: the folder's size of 4294967295 bytes is more than its file system holds (2097152 bytes)",
       {u"good", u"y.txt", u"top.txt"},
       {u"x.txt"}},
      {"damaged/no_fs_partition.img", u"Partition 1", "no file system libtsk can open: ", {u"links ext2", u"fast"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const ParseLog log = Parse(ImagePath(c.image));
    EXPECT_TRUE(HasProblem(log, c.where, c.reason)) << Problems(log);
    EXPECT_EQ(log.problems.size(), 1u) << Problems(log);
    for (const std::u16string& name : c.stillFound) EXPECT_NE(Find(log, name), nullptr) << U8(name);
    for (const std::u16string& name : c.notFound) EXPECT_EQ(Find(log, name), nullptr) << U8(name);
  }
  // libtsk's own words, not only ours.
  const ParseLog wide = Parse(ImagePath("damaged/wide_folder.img"));
  EXPECT_TRUE(HasProblem(wide, u"wide folder/wide", "Error reading directory contents")) << Problems(wide);
}

// An inode's size is bounded by the file system before the plug-in sees it: its
// free-space check would otherwise stop a whole recovery for one garbage size.
TEST(TskDamagedSource, SizesNeverExceedTheFileSystem) {
  const std::string image = ImagePath("damaged/hostile_sizes.img");
  const ParseLog log = Parse(image);
  constexpr uint64_t kFsBytes = 2u << 20;
  const Recorded* gone = Find(log, u"gone.bin");
  const Recorded* huge = Find(log, u"huge live.txt");
  ASSERT_TRUE(gone && huge);
  EXPECT_NE(gone->attributes.find(u"DELETED"), std::u16string::npos);
  EXPECT_EQ(gone->size, kFsBytes) << "0x7FFFFFFFFFFF in the inode";
  EXPECT_EQ(huge->size, kFsBytes) << "0x10000000000 in the inode";
  for (const Recorded& r : log.elements) EXPECT_LE(r.size, kFsBytes) << U8(r.name);
  // The save writes no more than that either.
  const ScratchFolder out("tsk_sizes");
  for (const Recorded* r : {gone, huge}) {
    const int32_t result = SaveInto(image, *r, out.path());
    EXPECT_GE(result, 0) << U8(r->name);
    const fs::path saved = fs::path(out.path()) / U8(r->name);
    if (fs::exists(saved)) {
      EXPECT_LE(fs::file_size(saved), kFsBytes);
    }
  }
}

}  // namespace
}  // namespace salvor::tsk_test
