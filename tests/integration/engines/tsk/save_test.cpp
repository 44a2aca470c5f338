#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine_harness.h"

namespace salvor::tsk_test {
namespace {

namespace fs = std::filesystem;

// What Debian's icat gives for a meta address of the file system at a sector offset.
std::string Icat(const std::string& image, uint64_t sectorOffset, uint64_t meta) {
  const std::string command =
      "icat -o " + std::to_string(sectorOffset) + " '" + image + "' " + std::to_string(meta);
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

uint64_t FsOffset(const Recorded& r) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t{r.data[8 + i]} << (8 * i);
  return v;
}

class TskSave : public ::testing::Test {
 protected:
  int32_t Save(const std::string& image, const Recorded& r, const fs::path& dir, uint8_t cancel = 0) {
    return SaveInto(image, r, dir.string(), cancel);
  }

  const ScratchFolder scratch_{"tsk_save"};
  const fs::path out_{scratch_.path()};
};

TEST_F(TskSave, SavedContentEqualsIcatForEveryFile) {
  const std::string image = ImagePath("sample.img");
  const ParseLog log = Parse(image, {.searchOrphans = true});
  const fs::path dir = out_ / "Recovered sample.img 5-Mar-09 14.07.09" / "Partition 1 (FAT32)";
  fs::create_directories(dir);
  int files = 0, deleted = 0;
  for (const Recorded& r : log.elements) {
    if (r.type != UGFile) continue;
    SCOPED_TRACE(U8(r.name));
    const std::string expected = Icat(image, FsOffset(r) / 512, r.valueA);
    const int32_t result = Save(image, r, dir);
    if (expected.empty() && r.size != 0) {
      EXPECT_EQ(result, 0) << "nothing readable is no success";
      continue;
    }
    ASSERT_GT(result, 0);
    // Same names in different folders: each save goes to a fresh file, so read it back
    // by the newest entry of the directory.
    const fs::path saved = dir / U8(r.name);
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(ReadAll(saved), expected);
    EXPECT_EQ(LastSaveOfThread().sha256, Sha256Of(expected)) << "the hash of the bytes written";
    fs::remove(saved);
    ++files;
    if (r.attributes.find(u"DELETED") != std::u16string::npos) ++deleted;
  }
  EXPECT_GE(files, 15);
  EXPECT_GE(deleted, 2) << "deleted FAT files are recovered too";
}

// Large files copied straight from the image read as icat reads them, on each file system
// and in each way it stores data: fragmented, with holes, unwritten (ext4), past the
// initialized size (NTFS, over clusters that still hold an older file's bytes), a partial
// last block, a split image's seams. The parts libtsk reads as zeros stay holes in the copy.
TEST_F(TskSave, LargeFilesEqualIcatAndKeepTheirHoles) {
  const struct {
    const char* image;
    std::vector<std::string> files;
    std::vector<std::string> withHoles;
  } kImages[] = {
      {"extents_fat32.img", {"whole.bin", "frag.bin"}, {}},
      {"extents_ext4.img", {"whole.bin", "frag.bin", "sparse.bin", "unwritten.bin"}, {"sparse.bin", "unwritten.bin"}},
      {"extents_split/ext4.img.001",
       {"whole.bin", "frag.bin", "sparse.bin", "unwritten.bin"},
       {"sparse.bin", "unwritten.bin"}},
      {"extents_ntfs.img",
       {"whole.bin", "frag.bin", "grown.bin", "uninitialized.bin"},
       {"grown.bin", "uninitialized.bin"}},
  };
  for (const auto& c : kImages) {
    if (!SALVOR_TSK_HAS_NTFS && std::string(c.image) == "extents_ntfs.img") continue;
    SCOPED_TRACE(c.image);
    const std::string image = ImagePath(c.image);
    const ParseLog log = Parse(image);
    const fs::path dir = out_ / fs::path(c.image).filename();
    fs::create_directories(dir);
    std::vector<std::string> seen;
    for (const Recorded& r : log.elements) {
      const std::string name = U8(r.name);
      if (r.type != UGFile || std::find(c.files.begin(), c.files.end(), name) == c.files.end()) continue;
      SCOPED_TRACE(name);
      seen.push_back(name);
      ASSERT_GT(Save(image, r, dir), 0);
      const std::string expected = Icat(image, 0, r.valueA);
      ASSERT_EQ(expected.size(), r.size);
      EXPECT_TRUE(ReadAll(dir / name) == expected) << "content differs from icat";
      // Copied by the kernel, hashed from what it wrote, holes as their zeros.
      EXPECT_EQ(LastSaveOfThread().sha256, Sha256Of(expected));
      struct stat st {};
      ASSERT_EQ(stat((dir / name).c_str(), &st), 0);
      const bool holes = std::find(c.withHoles.begin(), c.withHoles.end(), name) != c.withHoles.end();
      EXPECT_EQ(static_cast<uint64_t>(st.st_blocks) * 512 < r.size, holes) << st.st_blocks << " blocks";
    }
    EXPECT_EQ(seen.size(), c.files.size());
  }
}

// A host that keeps no hashes turns the saves' hashing off: the files come out the same
// and no hash is told, whether libtsk reads the bytes or the kernel copies them; turned
// back on, the saves hash again.
TEST_F(TskSave, HashesNothingWhileTheHostKeepsNoHashes) {
  const Engine& engine = LoadEngine();
  ASSERT_NE(engine.setSaveHashing, nullptr);
  struct HashingBackOn {
    const Engine& engine;
    ~HashingBackOn() { engine.setSaveHashing(1); }
  } backOn{engine};
  const struct {
    const char* image;
    const char* file;
  } kCases[] = {{"sample.img", "readme.txt"}, {"extents_ext4.img", "frag.bin"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string image = ImagePath(c.image);
    const ParseLog log = Parse(image);
    const auto r = std::find_if(log.elements.begin(), log.elements.end(),
                                [&](const Recorded& e) { return e.type == UGFile && U8(e.name) == c.file; });
    ASSERT_NE(r, log.elements.end());
    const std::string expected = Icat(image, FsOffset(*r) / 512, r->valueA);
    ASSERT_FALSE(expected.empty());
    for (const bool hashing : {false, true}) {
      const fs::path dir = out_ / c.image / (hashing ? "on" : "off");
      fs::create_directories(dir);
      engine.setSaveHashing(hashing ? 1 : 0);
      ASSERT_GT(Save(image, *r, dir), 0);
      EXPECT_TRUE(ReadAll(dir / c.file) == expected) << "content differs from icat";
      EXPECT_EQ(LastSaveOfThread().sha256, hashing ? Sha256Of(expected) : std::string()) << "hashing " << hashing;
    }
  }
}

TEST_F(TskSave, KeepsTheModificationTime) {
  const std::string image = ImagePath("sample.img");
  const ParseLog log = Parse(image);
  for (const Recorded& r : log.elements) {
    if (r.name != u"readme.txt") continue;
    const fs::path dir = out_ / std::to_string(r.volumeId);
    fs::create_directories(dir);
    ASSERT_GT(Save(image, r, dir), 0);
    struct stat st {};
    ASSERT_EQ(stat((dir / "readme.txt").c_str(), &st), 0);
    // The element's text is DD.MM.YYYY HH:MM:SS in UTC: compare through gmtime.
    const std::time_t t = st.st_mtime;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &tm);
    EXPECT_EQ(U16(text), r.modified);
  }
}

TEST_F(TskSave, CancelLeavesNoTruncatedFile) {
  const std::string image = ImagePath("sample.img");
  const ParseLog log = Parse(image);
  for (const Recorded& r : log.elements) {
    if (r.name != u"large.bin") continue;
    const fs::path dir = out_ / std::to_string(r.volumeId);
    fs::create_directories(dir);
    EXPECT_EQ(Save(image, r, dir, 1), 0);
    EXPECT_FALSE(fs::exists(dir / "large.bin"));
    EXPECT_TRUE(LastSaveOfThread().sha256.empty());
    EXPECT_GT(Save(image, r, dir), 0) << "the next save is not affected";
    EXPECT_EQ(fs::file_size(dir / "large.bin"), r.size);
  }
}

TEST_F(TskSave, HostileNamesStayInsideTheDirectory) {
  const std::string image = ImagePath("sample.img");
  const ParseLog log = Parse(image);
  const Recorded* readme = nullptr;
  for (const Recorded& r : log.elements) {
    if (r.name == u"readme.txt") readme = &r;
  }
  ASSERT_NE(readme, nullptr);
  const fs::path dir = out_ / "inner";
  fs::create_directories(dir);
  for (const char16_t* name : {u"../escaped.txt", u"..", u"a/b\\c", u"/etc/passwd_x"}) {
    Recorded hostile = *readme;
    hostile.name = name;
    EXPECT_GT(Save(image, hostile, dir), 0) << U8(name);
  }
  EXPECT_FALSE(fs::exists(out_ / "escaped.txt"));
  size_t inside = 0;
  for (const auto& entry : fs::recursive_directory_iterator(out_)) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().parent_path(), dir) << entry.path();
      ++inside;
    }
  }
  EXPECT_EQ(inside, 4u);
  // Two names that make the same component do not overwrite each other.
  Recorded again = *readme;
  again.name = u"a/b\\c";
  ASSERT_GT(Save(image, again, dir), 0);
  EXPECT_TRUE(fs::exists(dir / "a_b_c (2)"));
}

TEST_F(TskSave, ZeroWhenTheObjectOrTheNameCannotBeSaved) {
  const std::string image = ImagePath("sample.img");
  const ParseLog log = Parse(image);
  const Recorded* folder = nullptr;
  const Recorded* file = nullptr;
  for (const Recorded& r : log.elements) {
    if (!folder && r.type == UGFolder) folder = &r;
    if (!file && r.type == UGFile && r.size > 0) file = &r;
  }
  ASSERT_TRUE(folder && file);
  EXPECT_EQ(Save(image, *folder, out_), 0) << "a folder is no regular file";
  EXPECT_EQ(Save(image, *file, out_ / "no such dir"), 0) << "ENOENT";
  Recorded longName = *file;
  longName.name = std::u16string(200, u'\u00e9');  // 400 bytes: cut to one component
  EXPECT_GT(Save(image, longName, out_), 0);
  // A folder whose path leaves no room for the name below the system's path limit: the
  // file would be one no tool could open by its path.
  fs::path deep = out_;
  while (deep.native().size() + 201 < PATH_MAX - 20) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  EXPECT_EQ(Save(image, longName, deep), 0) << "past PATH_MAX";
  EXPECT_TRUE(fs::is_empty(deep));
  Recorded foreign = *file;
  foreign.data = {1, 2, 3};
  EXPECT_EQ(Save(image, foreign, out_), 0) << "engine data of someone else";
  Recorded wrongMeta = *file;
  wrongMeta.valueA = ~uint64_t{0};
  EXPECT_EQ(Save(image, wrongMeta, out_), 0);
}

// The refusals that stop a recovery are made in a child process, so that nothing of them
// outlasts the test and the test runs for every user. Root writes and reads anywhere: its
// child goes on as nobody where rights are what refuses.
constexpr int kChildCannotRefuse = 77;

bool DropRootRights() { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0); }

bool WriteProcFile(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

// A mount namespace of the child's own (inside a user namespace of its own for an
// ordinary user), so that a file system mounted there is seen by nobody else.
bool EnterPrivateMounts() {
  if (geteuid() != 0) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  } else if (unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A folder this user may not write into (EACCES).
bool MakeUnwritable(const fs::path& dir) { return chmod(dir.c_str(), 0555) == 0 && DropRootRights(); }

// A small file system with no room left (ENOSPC): a full tmpfs over the folder.
bool MakeFull(const fs::path& dir) {
  if (!EnterPrivateMounts() || mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
  std::ofstream filler(dir / "filler", std::ios::binary);
  const std::string block(4096, 'f');
  while (filler.write(block.data(), block.size())) {
  }
  return true;
}

struct RefusingOutput {
  const char* name;
  bool (*make)(const fs::path& dir);  // in the child; false when this system cannot
};

class TskSaveRefused : public TskSave, public ::testing::WithParamInterface<RefusingOutput> {};

// -5 stops the recovery; a file begun before the refusal is not left behind.
TEST_P(TskSaveRefused, MinusFiveAndNothingLeftBehind) {
  const std::string image = ImagePath("sample.img");
  const ParseLog log = Parse(image);
  const Recorded* file = nullptr;
  for (const Recorded& r : log.elements) {
    if (!file && r.type == UGFile && r.size > 0) file = &r;
  }
  ASSERT_NE(file, nullptr);
  fs::permissions(out_, fs::perms::all);  // nobody passes through to the output
  const fs::path shared = out_ / "shared.img";  // and reads the image
  fs::copy_file(image, shared);
  fs::permissions(shared, fs::perms::all);
  const fs::path refusing = out_ / "refusing";
  fs::create_directories(refusing);

  const pid_t child = fork();
  if (child == 0) {
    if (!GetParam().make(refusing)) _exit(kChildCannotRefuse);
    const int32_t save = Save(shared.string(), *file, refusing);
    size_t left = 0;
    for (const auto& entry : fs::directory_iterator(refusing)) left += entry.path().filename() != "filler";
    _exit(save != kSaveCannotWrite ? 1 : left != 0 ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kChildCannotRefuse) GTEST_SKIP() << "this system cannot make that output here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save was not -5; 2: a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Outputs, TskSaveRefused,
                         ::testing::Values(RefusingOutput{"NoWriteAccess", &MakeUnwritable},
                                           RefusingOutput{"FullFileSystem", &MakeFull}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TskSave, MinusFourWhenTheSourceCannotBeRead) {
  const fs::path secret = out_ / "secret.img";
  fs::copy_file(ImagePath("sample.img"), secret);
  fs::permissions(secret, fs::perms::none);
  fs::permissions(out_, fs::perms::all);
  // Loaded while still root: nobody may not reach a build in a home of its own.
  (void)LoadEngine();
  const pid_t child = fork();
  if (child == 0) _exit(DropRootRights() ? Parse(secret.string()).result == kParseNoAccess ? 0 : 1 : kChildCannotRefuse);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the parse was not -4";
}

TEST(TskExports, DrivesSegmentsAndProductCode) {
  const Engine& engine = LoadEngine();
  EXPECT_NE(engine.getProductCode(), 24);

  int32_t count = -1;
  DriveEntry entries[kMaxDriveEntries];
  engine.getDrvList(&count, entries);
  ASSERT_GE(count, 0);
  ASSERT_LE(count, kMaxDriveEntries);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(entries[i].letter, 0);
    const std::string type(entries[i].typeText);
    EXPECT_LE(type.size(), 15u);
    EXPECT_TRUE(type.starts_with("HDD ") || type.starts_with("CDROM ")) << type;
    EXPECT_GT(entries[i].size, 0.0);
  }

  const fs::path dir = fs::temp_directory_path() / ("tsk_segments_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* name : {"disk.001", "disk.002", "single.001", "case.E01", "case.E02", "plain.img"}) {
    std::ofstream(dir / name) << "x";
  }
  auto segmented = [&](const char* name) { return engine.getAssociatedFiles(U16((dir / name).string()).c_str(), nullptr); };
  EXPECT_EQ(segmented("disk.001"), 1);
  EXPECT_EQ(segmented("case.E01"), 1);
  EXPECT_EQ(segmented("single.001"), 0);
  EXPECT_EQ(segmented("plain.img"), 0);
  EXPECT_EQ(segmented("disk.002"), 0);
  fs::remove_all(dir);
}

// libblkid's default cache is the system's file ($BLKID_FILE when set): a listing
// leaves it alone and writes none of its own.
TEST(TskExports, ListingDrivesWritesNoCacheFile) {
  const Engine& engine = LoadEngine();
  const fs::path dir = fs::temp_directory_path() / ("tsk_blkid_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path cacheFile = dir / "blkid.tab";
  setenv("BLKID_FILE", cacheFile.c_str(), 1);
  int32_t count = -1;
  DriveEntry entries[kMaxDriveEntries];
  engine.getDrvList(&count, entries);
  unsetenv("BLKID_FILE");
  EXPECT_GE(count, 0);
  EXPECT_FALSE(fs::exists(cacheFile)) << count << " drives listed";
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace salvor::tsk_test
