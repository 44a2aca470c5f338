/*
 * Runs the engine's parse over small disk images and checks what it reports: the elements in their
 * order, the progress, the final rows, and how it copes with split, looping, missing and truncated
 * images. Each test makes its own ParseLog through Parse and reads only that, so no state passes
 * between tests. The order of log.elements carries meaning: a volume comes first and what follows
 * belongs to it until the next volume. Expected names and counts depend on the contents of the
 * images, and on whether the NTFS helper was built.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "engine_harness.h"
#include "platform/module.h"

namespace salvor::tsk_test {
namespace {

// Gives the first match in report order, though a name may occur again in another folder or
// volume. The pointer leads into log.elements, so the log must outlive it; null means the name was
// not reported.
const Recorded* Find(const ParseLog& log, const std::u16string& name) {
  for (const Recorded& r : log.elements) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

TEST(TskParse, ReportsVolumesThenTheirContentsByTheTreeRules) {
  ASSERT_NE(LoadEngine().runUGParse, nullptr) << U8(os::LastModuleError());
  const ParseLog log = Parse(ImagePath("sample.img"));
  ASSERT_GT(log.result, 0);
  // The result counts every reported element, volumes included.
  EXPECT_EQ(static_cast<size_t>(log.result), log.elements.size());
  ASSERT_FALSE(log.elements.empty());
  ASSERT_EQ(log.elements.front().type, UGVolume);

  std::set<uint64_t> ids;
  std::set<std::u16string> volumeNames;
  std::vector<std::u16string> volumeOrder;
  std::map<uint64_t, uint64_t> folderVolume;  // folder id -> its volume
  // The key holds the volume too, because parent 0 stands for the root of whichever volume is
  // being read. A key not seen yet reads as false, so a folder's first entry passes whether it is
  // deleted or not.
  std::map<std::pair<uint64_t, uint64_t>, bool> deletedSeen;  // (volume, parent) -> a deleted entry came
  uint64_t volume = 0;
  const std::regex date(R"(^(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)?$)");
  const std::set<std::string> words{"DELETED", "HIDDEN", "READONLY", "SYSTEM", "LINK"};
  for (const Recorded& r : log.elements) {
    const std::string name = U8(r.name);
    SCOPED_TRACE(name);
    EXPECT_NE(r.id, 0u);
    EXPECT_TRUE(ids.insert(r.id).second) << "id reported twice";
    EXPECT_FALSE(r.name.empty());
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_NE(name[0], '$') << "a virtual or metadata file";
    EXPECT_EQ(name.find("Volume Label Entry"), std::string::npos);
    if (r.type == UGVolume) {
      EXPECT_TRUE(volumeNames.insert(r.name).second) << "volume name not unique";
      volumeOrder.push_back(r.name);
      EXPECT_EQ(r.size, 0u);
      // From here on, elements must carry this id, until the next volume replaces it.
      volume = r.id;
      continue;
    }
    ASSERT_TRUE(r.type == UGFolder || r.type == UGFile);
    EXPECT_EQ(r.volumeId, volume);
    // A folder enters folderVolume only after its own checks, so a parent must come strictly
    // before its children, and a folder that names itself as parent fails here.
    if (r.parentId != 0) {
      ASSERT_TRUE(folderVolume.contains(r.parentId)) << "parent not reported before";
      EXPECT_EQ(folderVolume[r.parentId], volume) << "contents of another volume";
    }
    const bool deleted = r.attributes.find(u"DELETED") != std::u16string::npos;
    // In one folder, the order allocated, deleted, allocated fails at the third entry.
    if (deleted) deletedSeen[{volume, r.parentId}] = true;
    else EXPECT_FALSE((deletedSeen[{volume, r.parentId}])) << "allocated entry after a deleted one";
    if (r.type == UGFolder) {
      EXPECT_EQ(r.size, 0u);
      folderVolume[r.id] = volume;
    }
    EXPECT_TRUE(std::regex_match(U8(r.created), date)) << U8(r.created);
    EXPECT_TRUE(std::regex_match(U8(r.modified), date)) << U8(r.modified);
    // The pattern above also accepts an empty text, which is allowed for the creation time but not
    // for this one.
    EXPECT_FALSE(r.modified.empty());
    if (r.attributes != u"NORMAL") {
      std::string text = U8(r.attributes);
      // Splits at each bar: "HIDDEN|SYSTEM" gives the words at 0 to 5 and 7 to 12, then start
      // becomes 14 and the loop ends. Because start may equal the size, a trailing bar yields an
      // empty word, which is not in the set and fails.
      for (size_t start = 0; start <= text.size();) {
        const size_t bar = std::min(text.find('|', start), text.size());
        EXPECT_TRUE(words.contains(text.substr(start, bar - start))) << text;
        start = bar + 1;
      }
    }
  }
  std::vector<std::u16string> expectedVolumes{u"SALVOR FAT", u"salvor ext"};
  if (SALVOR_TSK_HAS_NTFS) expectedVolumes.push_back(u"SALVOR NTFS");
  EXPECT_EQ(volumeOrder, expectedVolumes);

  // Names of every kind arrive as they are; deleted entries are marked.
  for (const char16_t* name : {u"readme.txt", u"Reports 2009", u"\u00dcrlaub \u00d1and\u00fa",
                               u"strand_\u00e9t\u00e9.jpg", u"zero length.dat", u"large.bin", u"lost+found"}) {
    EXPECT_NE(Find(log, name), nullptr) << U8(name);
  }
  const Recorded* gone = Find(log, u"deleted photo.jpg");
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->attributes, u"DELETED");
  EXPECT_EQ(gone->size, 20000u);
  const Recorded* large = Find(log, u"large.bin");
  EXPECT_EQ(large->size, 600u * 1024);
  EXPECT_EQ(Find(log, u"_NNERD~1.TXT"), nullptr) << "an orphan without the orphan search";
}

TEST(TskParse, ReportsProgressStatusAndRows) {
  const ParseLog log = Parse(ImagePath("sample.img"));
  ASSERT_FALSE(log.percents.empty());
  EXPECT_EQ(log.percents.back(), 100.0);
  // A percentage may repeat but not fall.
  for (size_t i = 1; i < log.percents.size(); ++i) EXPECT_GE(log.percents[i], log.percents[i - 1]);
  for (double p : log.percents) EXPECT_TRUE(p >= 0 && p <= 100);
  // Without the NTFS helper the last slot repeats a status already in the list, so nothing more is
  // asked for.
  for (const char16_t* s : {u"Opening image", u"Reading partition table", u"Scanning SALVOR FAT",
                            u"Scanning salvor ext", SALVOR_TSK_HAS_NTFS ? u"Scanning SALVOR NTFS" : u"Opening image"}) {
    EXPECT_NE(std::find(log.statuses.begin(), log.statuses.end(), s), log.statuses.end()) << U8(s);
  }
  EXPECT_NE(std::find(log.rowTexts.begin(), log.rowTexts.end(), u"Scanning salvor ext"), log.rowTexts.end());
  // The rows stay valid after the parse: the plug-in reads them for its final report.
  ASSERT_EQ(log.lastRowCount, 4);
  size_t folders = 0, files = 0, deleted = 0;
  for (const Recorded& r : log.elements) {
    if (r.type == UGFolder) ++folders;
    if (r.type == UGFile) ++files;
    // A deleted file counts in both rows: ten files with two of them deleted give 10 and 2.
    // Deleted folders count only as folders.
    if (r.type == UGFile && r.attributes.find(u"DELETED") != std::u16string::npos) ++deleted;
  }
  EXPECT_EQ(std::u16string(log.lastRows[0].name), u"Folders found");
  EXPECT_EQ(log.lastRows[0].value, folders);
  EXPECT_EQ(log.lastRows[1].value, files);
  EXPECT_EQ(log.lastRows[2].value, deleted);
  EXPECT_GT(log.lastRows[3].value, 0u);
  EXPECT_EQ(log.bytesDelta, log.lastRows[3].value) << "the deltas add up to the bytes read";
}

TEST(TskParse, ChildrenUseTheFolderIdFoundInTheRecord) {
  const ParseLog log = Parse(ImagePath("sample.img"), {.rewriteFolderIds = true});
  std::set<uint64_t> folderIds;
  for (const Recorded& r : log.elements) {
    if (r.type == UGFolder) folderIds.insert(r.id);
    if (r.type != UGVolume && r.parentId != 0) {
      EXPECT_TRUE(folderIds.contains(r.parentId)) << U8(r.name) << " uses the engine's own id";
    }
  }
  // Without enough folders the loop above would pass with hardly anything checked.
  EXPECT_GT(folderIds.size(), 5u);
}

TEST(TskParse, OrphansLandInTheirVolumeWhenAskedFor) {
  const ParseLog log = Parse(ImagePath("sample.img"), {.searchOrphans = true});
  const Recorded* orphan = Find(log, u"_NNERD~1.TXT");
  ASSERT_NE(orphan, nullptr);
  // An orphan has no known folder, so it hangs directly under its volume.
  EXPECT_EQ(orphan->parentId, 0u);
  EXPECT_EQ(orphan->volumeId, log.elements.front().id) << "the FAT volume";
  EXPECT_NE(orphan->attributes.find(u"DELETED"), std::u16string::npos);
  EXPECT_NE(std::find(log.statuses.begin(), log.statuses.end(), u"Searching orphaned files in SALVOR FAT"),
            log.statuses.end());
}

TEST(TskParse, CancelByteStopsTheWalk) {
  const ParseLog full = Parse(ImagePath("sample.img"));
  const ParseLog log = Parse(ImagePath("sample.img"), {.cancelAfter = 3});
  EXPECT_EQ(log.elements.size(), 3u);
  // Shows that the full walk has more than three elements, so it was the cancel that ended this
  // one.
  EXPECT_LT(log.elements.size(), full.elements.size());
}

TEST(TskParse, ImageWithoutPartitionTableIsOneVolume) {
  const ParseLog log = Parse(ImagePath("fat_only.img"));
  ASSERT_GT(log.result, 0);
  size_t volumes = 0;
  for (const Recorded& r : log.elements) volumes += r.type == UGVolume;
  EXPECT_EQ(volumes, 1u);
  EXPECT_EQ(log.elements.front().name, u"SALVOR FAT");
  EXPECT_NE(Find(log, u"letter one.doc"), nullptr);
}

TEST(TskParse, SplitImageReadsAsOne) {
  const ParseLog whole = Parse(ImagePath("sample.img"));
  const std::string first = ImagePath("split/disk.img.001");
  const ParseLog split = Parse(first);
  ASSERT_GT(split.result, 0);
  ASSERT_EQ(split.elements.size(), whole.elements.size());
  // Compared position by position, so the order must match as well as the names.
  for (size_t i = 0; i < whole.elements.size(); ++i) EXPECT_EQ(split.elements[i].name, whole.elements[i].name);
  EXPECT_EQ(LoadEngine().getAssociatedFiles(U16(first).c_str(), nullptr), 1);
}

TEST(TskParse, FolderLoopEndsTheWalk) {
  const ParseLog log = Parse(ImagePath("fat_loop.img"));
  ASSERT_GT(log.result, 0);
  std::map<std::u16string, int> seen;
  for (const Recorded& r : log.elements) ++seen[r.name];
  // The looping folder and what it shows are reported once inside the loop, no more.
  EXPECT_EQ(seen[u"Reports 2009"], 2);
  // Two means the real entry and one more inside the loop; one would mean the loop was not
  // entered, three that it was entered again.
  EXPECT_EQ(seen[u"letter one.doc"], 2);
  EXPECT_NE(Find(log, u"readme.txt"), nullptr) << "the walk went on after the loop";
}

TEST(TskParse, UnusableSourcesReportBelowOne) {
  for (const char* name : {"missing.img", "empty.img"}) {
    const ParseLog log = Parse(ImagePath(name));
    EXPECT_LT(log.result, 1) << name;
    EXPECT_TRUE(log.elements.empty()) << name;
  }
  // A damaged image: whatever is left is reported, and nothing breaks.
  const ParseLog truncated = Parse(ImagePath("truncated.img"));
  // A negative result is an error code, not a count; without the clamp its cast to size_t would
  // become a huge number.
  EXPECT_EQ(static_cast<size_t>(std::max(truncated.result, 0)), truncated.elements.size());
}

}  // namespace
}  // namespace salvor::tsk_test

namespace salvor::tsk_test {
namespace {

TEST(TskParse, AttributeWordsFollowTheFileSystem) {
  const ParseLog log = Parse(ImagePath("sample.img"));
  // Both volumes hold a locked.txt and a readme.txt, so the name alone would mix them up. A name
  // that was not reported reads as an empty text and fails its comparison below.
  std::map<std::pair<uint64_t, std::u16string>, std::u16string> attributes;  // (volume, name)
  std::vector<uint64_t> volumes;
  for (const Recorded& r : log.elements) {
    if (r.type == UGVolume) volumes.push_back(r.id);
    else attributes[{r.volumeId, r.name}] = r.attributes;
  }
  ASSERT_GE(volumes.size(), 2u);
  // Relies on the volumes being reported in partition order, FAT before ext.
  const uint64_t fat = volumes[0], ext = volumes[1];
  EXPECT_EQ((attributes[{fat, u"locked.txt"}]), u"READONLY");
  EXPECT_EQ((attributes[{fat, u"secret.txt"}]), u"HIDDEN");
  EXPECT_EQ((attributes[{fat, u"readme.txt"}]), u"NORMAL");
  EXPECT_EQ((attributes[{ext, u"locked.txt"}]), u"READONLY");
  EXPECT_EQ((attributes[{ext, u"readme.txt"}]), u"NORMAL");
  EXPECT_EQ((attributes[{ext, u"inner deleted.txt"}]), u"DELETED");
}

}  // namespace
}  // namespace salvor::tsk_test
