// What a parse says of the source beside its elements, and what a save says of a file,
// for sources that were recovered without a word before: an E01 with a damaged chunk, a
// file system the image's end cuts, unreadable root folders, exFAT's own structures, an
// ISO's volume ID, NTFS's named streams and libtsk's texts that end in a line break.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine_harness.h"
#include "problem_sink.h"

namespace salvor::tsk_test {
namespace {

namespace fs = std::filesystem;

using Told = std::vector<std::pair<std::u16string, std::string>>;  // where, the reason's start

const Recorded* Find(const ParseLog& log, const std::u16string& name) {
  for (const Recorded& r : log.elements) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

std::string Listed(const std::vector<std::pair<std::u16string, std::u16string>>& told) {
  std::string text;
  for (const auto& [where, reason] : told) text += U8(where) + ": " + U8(reason) + "\n";
  return text;
}

void ExpectTold(const std::vector<std::pair<std::u16string, std::u16string>>& heard, const Told& expected) {
  ASSERT_EQ(heard.size(), expected.size()) << Listed(heard);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(heard[i].first, expected[i].first) << Listed(heard);
    EXPECT_TRUE(U8(heard[i].second).starts_with(expected[i].second)) << Listed(heard);
  }
}

TEST(TskParseAccount, EachSourceIsToldAsItIs) {
  struct Case {
    const char* image;
    std::vector<std::u16string> volumes;
    Told problems, cuts;
    std::vector<std::u16string> listed, notListed;
  };
  const Case cases[] = {
      // The image ends inside the file system: told as cut, not as a part left out.
      {"damaged/cut_half.img",
       {u"cut half"},
       {},
       {{u"cut half", "the image ends 32.0 MiB before its end (33554432 of 67108864 bytes missing)"}},
       {u"f1.bin", u"chunk.bin", u"small.txt"},
       {}},
      {"damaged/gpt_cut_second.img",
       {SALVOR_TSK_HAS_NTFS ? u"CUT NTFS" : u"CUT FAT", u"cut ext"},
       {},
       {{u"cut ext", "the image ends 13.0 MiB before its end (13631488 of 16777216 bytes missing)"}},
       {},
       {}},
      // libtsk lists both broken roots as empty folders. The FAT's label is its boot
      // sector's then.
      {"damaged/root_fat32.img",
       {u"ROOTLESS"},
       {{u"ROOTLESS", "its root folder could not be read (no cluster of it lies in the file system)"}},
       {},
       {},
       {u"small.txt"}},
      {"damaged/root_ext4.img",
       {u"no inode table"},
       {{u"no inode table", "its root folder could not be read (its meta data does not describe a folder)"}},
       {},
       {},
       {u"small.txt"}},
      // libtsk's words end in a line break inside their parentheses.
      {"damaged/wide_root.img",
       {u"wide root"},
       {{u"wide root",
         "its root folder could not be read (Error extracting file from image (ext2fs_dir_open_meta: Error reading "
         "directory contents: 2))"}},
       {},
       {},
       {}},
      {"damaged/exfat.img", {u"SALVOR EX"}, {}, {}, {}, {u"$ALLOC_BITMAP", u"$UPCASE_TABLE"}},
      {"damaged/disc.iso", {u"SALVOR DISC"}, {}, {}, {u"small.txt"}, {}},
      // A whole image is partition 1, whether a file system opens in it or not.
      {"damaged/content/f1.bin", {}, {{u"Partition 1", "no file system libtsk can open: "}}, {}, {}, {}},
      {"fat_only.img", {u"SALVOR FAT"}, {}, {}, {}, {}},
      {"damaged/bad_chunk.E01", {u"EWF FAT"}, {}, {}, {u"chunk.bin", u"small.txt"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const ParseLog log = Parse(ImagePath(c.image));
    std::vector<std::u16string> volumes;
    for (const Recorded& r : log.elements) {
      if (r.type == UGVolume) volumes.push_back(r.name);
    }
    EXPECT_EQ(volumes, c.volumes);
    ExpectTold(log.problems, c.problems);
    ExpectTold(log.cuts, c.cuts);
    for (const auto& told : {log.problems, log.cuts}) {
      for (const auto& [where, reason] : told) {
        EXPECT_TRUE(std::none_of(reason.begin(), reason.end(), [](char16_t ch) { return ch < 0x20; }))
            << "one line: " << U8(reason);
      }
    }
    for (const std::u16string& name : c.listed) EXPECT_NE(Find(log, name), nullptr) << U8(name);
    for (const std::u16string& name : c.notListed) EXPECT_EQ(Find(log, name), nullptr) << U8(name);
  }
}

// With carving on, the space of an image without a file system is carved under the place
// name its problem gives.
TEST(TskParseAccount, WholeImageWithoutFileSystemIsCarvedUnderItsPlaceName) {
  ParseOptions options;
  options.carve = true;
  const ParseLog log = Parse(ImagePath("damaged/content/f1.bin"), options);
  ASSERT_FALSE(log.elements.empty());
  EXPECT_EQ(log.elements.front().type, UGVolume);
  EXPECT_EQ(log.elements.front().name, u"Partition 1 (no file system)");
}

TEST(TskParseAccount, LibtskWordsAreMadeOneLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"Cannot determine file system type\n", "Cannot determine file system type"},
      {"Error (ext2fs_dir_open_meta: contents: 14\n)", "Error (ext2fs_dir_open_meta: contents: 14)"},
      {"first line\n  second line", "first line second line"},
      {"\r\nafter a break ", "after a break"},
      {"no break", "no break"},
  };
  for (const auto& [text, line] : cases) EXPECT_EQ(tsk::OneLine(text), line) << text;
}

// The file whose content lies in a chunk that fails its checksum is kept, partial, with
// the sectors and its own bytes named; libewf's zeros stand where the chunk was.
TEST(TskParseAccount, FileInAChunkThatFailsItsChecksumIsPartial) {
  const std::string image = ImagePath("damaged/bad_chunk.E01");
  const ParseLog log = Parse(image);
  const ScratchFolder out("tsk_bad_chunk");
  const Recorded* chunk = Find(log, u"chunk.bin");
  const Recorded* small = Find(log, u"small.txt");
  ASSERT_TRUE(chunk && small);

  EXPECT_EQ(SaveInto(image, *small, out.path()), 1) << "lies in no damaged chunk";
  EXPECT_TRUE(LastSaveOfThread().reason.empty());

  ASSERT_EQ(SaveInto(image, *chunk, out.path()), kSavePartial);
  const std::string reason = U8(LastSaveOfThread().reason);
  const std::string prefix = "image sectors 192-255 fail their checksum: bytes ";
  ASSERT_TRUE(reason.starts_with(prefix)) << reason;
  uint64_t first = 0, last = 0;
  ASSERT_EQ(std::sscanf(reason.c_str() + prefix.size(), "%lu-%lu", &first, &last), 2) << reason;
  EXPECT_TRUE(reason.ends_with(" of it read as zeros")) << reason;
  EXPECT_EQ(last - first + 1, 64u * 512) << "one whole chunk inside the file";

  const std::string saved = ReadAll((fs::path(out.path()) / "chunk.bin").string());
  const std::string original = ReadAll(ImagePath("damaged/content/chunk.bin"));
  ASSERT_EQ(saved.size(), original.size());
  EXPECT_EQ(saved.substr(0, first), original.substr(0, first));
  EXPECT_EQ(saved.substr(last + 1), original.substr(last + 1));
  EXPECT_EQ(saved.substr(first, last - first + 1), std::string(last - first + 1, '\0'));
  EXPECT_NE(original.substr(first, last - first + 1), std::string(last - first + 1, '\0'));
}

// Named streams are files of their own right after their file (or folder), named
// "file:stream" with the ':' escaped as any character a Windows name cannot hold, and
// saved from their own data.
TEST(TskParseAccount, NamedStreamsAreListedAndSavedBesideTheirFile) {
  if (!SALVOR_TSK_HAS_NTFS) GTEST_SKIP() << "the NTFS helper is not built";
  const std::string image = ImagePath("damaged/streams_ntfs.img");
  const ParseLog log = Parse(image);
  const std::string stream = "secret stream\n";
  struct Expected {
    std::u16string name;
    std::string content;
    std::u16string follows;  // the element right before it
  };
  const Expected expected[] = {
      {u"Docs\uF03Afolder stream", stream, u"Docs"},
      {u"note.txt", ReadAll(ImagePath("damaged/content/small.txt")), u""},
      {u"note.txt\uF03Abig", ReadAll(ImagePath("damaged/content/f1.bin")), u"note.txt"},
      {u"note.txt\uF03AZone.Identifier", stream, u"note.txt\uF03Abig"},
  };
  const ScratchFolder out("tsk_streams");
  for (const Expected& x : expected) {
    SCOPED_TRACE(U8(x.name));
    const auto at = std::find_if(log.elements.begin(), log.elements.end(), [&](const Recorded& r) { return r.name == x.name; });
    ASSERT_NE(at, log.elements.end());
    EXPECT_EQ(at->type, UGFile);
    EXPECT_EQ(at->size, x.content.size());
    if (!x.follows.empty()) {
      ASSERT_NE(at, log.elements.begin());
      EXPECT_EQ((at - 1)->name, x.follows);
      EXPECT_EQ((at - 1)->parentId, at->parentId) << "in the same folder";
    }
    ASSERT_EQ(SaveInto(image, *at, out.path()), 1) << U8(LastSaveOfThread().reason);
    const fs::path saved = U8(LastSaveOfThread().path);
    std::u16string onDisk = x.name;
    std::replace(onDisk.begin(), onDisk.end(), u'\uF03A', u':');
    EXPECT_EQ(saved.filename().string(), U8(onDisk)) << "a POSIX output holds the name";
    EXPECT_EQ(ReadAll(saved.string()), x.content);
  }
}

}  // namespace
}  // namespace salvor::tsk_test
