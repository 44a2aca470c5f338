/*
 * Takes the file layer through real files and folders: contents, positions, times, creation modes,
 * attributes and free space. Each test works in a folder named after it and lists what it plans to
 * make in created_ and dirs_. TearDown removes the files first, then the directories, then the
 * folder, and that last removal must succeed, so anything left behind unlisted fails the test.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/utf8.h"
#include "test_paths.h"

namespace salvor::os {
namespace {

using testing_paths::ScratchDirectory;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ScratchDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(CreateDirectories(root_));
  }
  void TearDown() override {
    // Names a test only planned or removed itself are no failure here.
    for (const auto& file : created_) (void)RemoveFile(file);
    // Directories are listed parent first and removed from the back, because one that still holds
    // another cannot be removed.
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) (void)RemoveDirectory(*it);
    EXPECT_TRUE(RemoveDirectory(root_)) << "every test leaves its folder empty";
  }
  // Lists the name before the file exists, so it is cleaned up even when an assertion ends the
  // test early.
  std::u16string FilePath(const std::u16string& name) {
    created_.push_back(root_ + u"\\" + name);
    return created_.back();
  }
  std::u16string root_;
  std::vector<std::u16string> created_, dirs_;
};

// The file opened, or a closed one with the failure reported.
File Opened(const std::u16string& path, FileAccess access, FileCreation creation) {
  // The ASSERT macros work only in functions returning void, so this helper reports the failure
  // and returns a closed File. Callers check IsOpen() before going on.
  Result<File> opened = File::Open(path, access, creation);
  EXPECT_TRUE(opened) << (opened ? "" : Utf16ToUtf8(opened.error().systemText));
  return opened ? *std::move(opened) : File();
}

// Reads from the start wherever the position was, and at most 4096 bytes, which is ample for the
// short texts used here. The position ends up behind the bytes read.
std::string ReadAll(File& file) {
  std::string out(4096, '\0');
  EXPECT_TRUE(file.Seek(0, SeekOrigin::Begin));
  const Result<uint32_t> n = file.Read(out.data(), static_cast<uint32_t>(out.size()));
  EXPECT_TRUE(n);
  out.resize(n.value_or(0));
  return out;
}

TEST_F(FileTest, WriteReadSeekSizeAndTimes) {
  const std::u16string path = FilePath(u"data.bin");
  File file = Opened(path, FileAccess::ReadWrite, FileCreation::CreateAlways);
  ASSERT_TRUE(file.IsOpen());
  ASSERT_TRUE(file.Write("hello, world", 12));
  ASSERT_TRUE(file.Flush());
  EXPECT_EQ(file.Size().value_or(0), 12u);
  // 12 - 5 = 7 is the place of the 'w', so the read below asks for 16 bytes and gets the last 5.
  EXPECT_EQ(file.Seek(-5, SeekOrigin::End).value_or(0), 7u);
  char tail[16] = {};
  const Result<uint32_t> n = file.Read(tail, sizeof tail);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 5u) << "a short read only at the end";
  EXPECT_EQ(std::string(tail, *n), "world");
  ASSERT_TRUE(file.Seek(0, SeekOrigin::Begin));
  // Position 5 is the comma. The next write replaces it in place, and the text keeps its 12
  // characters.
  EXPECT_EQ(file.Seek(5, SeekOrigin::Current).value_or(0), 5u);
  ASSERT_TRUE(file.Write("!", 1));
  EXPECT_EQ(ReadAll(file), "hello! world");

  // Recovered files carry their images' dates, before 1970 too (within what ext4 keeps).
  for (FileTime written : {131589966420000000ull, 113288544000000000ull, 116444736000000000ull - 1234567}) {
    // The third value lies 1234567 steps of 100 ns, about 0.12 s, before 1970. It must come back
    // exactly, so the negative seconds and the fraction both have to survive.
    ASSERT_TRUE(file.SetTimes(&written, nullptr, &written));
    EXPECT_EQ(file.Times().value_or(FileTimes{}).lastWrite, written);
  }
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.Close());  // twice is harmless
}

TEST_F(FileTest, TellsItsThreeTimes) {
  constexpr FileTime kSecond = 10000000;
  const FileTime before = UtcNowFileTime();
  File file = Opened(FilePath(u"times.bin"), FileAccess::ReadWrite, FileCreation::CreateAlways);
  ASSERT_TRUE(file.IsOpen());
  ASSERT_TRUE(file.Write("x", 1));
  const Result<FileTimes> made = file.Times();
  ASSERT_TRUE(made);
  // Made just now: its creation time (or what stands in for it) is now.
  EXPECT_GE(made->creation, before - 2 * kSecond);
  // Two seconds of slack on either side allow for file systems that keep times more coarsely than
  // the clock.
  EXPECT_LE(made->creation, UtcNowFileTime() + 2 * kSecond);

  // The access time is set an hour after the write time, so the two cannot be swapped unnoticed.
  const FileTime written = 131589966420000000ull, accessed = written + 3600 * kSecond;
  ASSERT_TRUE(file.SetTimes(nullptr, &accessed, &written));
  const Result<FileTimes> set = file.Times();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->lastAccess, accessed);
  EXPECT_EQ(set->lastWrite, written);
  EXPECT_TRUE(file.Close());
  // A closed file has no times to tell, so the call has to fail.
  EXPECT_FALSE(file.Times());
}

TEST_F(FileTest, CreationModes) {
  const std::u16string path = FilePath(u"modes.txt");
  const Result<File> missing = File::Open(path, FileAccess::Read, FileCreation::OpenExisting);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FsErrorKind::NotFound);
  {
    // The block ends this File's life before the same path is opened again below.
    File created = Opened(path, FileAccess::Write, FileCreation::CreateNew);
    ASSERT_TRUE(created.IsOpen());
    ASSERT_TRUE(created.Write("abcdef", 6));
  }
  const Result<File> taken = File::Open(path, FileAccess::Write, FileCreation::CreateNew);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().kind, FsErrorKind::Exists);
  {
    File kept = Opened(path, FileAccess::ReadWrite, FileCreation::OpenAlways);
    ASSERT_TRUE(kept.IsOpen());
    EXPECT_EQ(ReadAll(kept), "abcdef");
  }
  {
    File truncated = Opened(path, FileAccess::ReadWrite, FileCreation::CreateAlways);
    ASSERT_TRUE(truncated.IsOpen());
    // The fallback is 1 because 0 is the expected size: a failed call must not pass as an empty
    // file.
    EXPECT_EQ(truncated.Size().value_or(1), 0u);
  }
  // Moving hands the handle over; the moved-from File is closed.
  File a = Opened(path, FileAccess::Read, FileCreation::OpenExisting);
  File b = std::move(a);
  EXPECT_FALSE(a.IsOpen());
  EXPECT_TRUE(b.IsOpen());
  EXPECT_FALSE(File::Open(root_, FileAccess::Read, FileCreation::OpenExisting)) << "a directory is no file";
}

TEST_F(FileTest, DirectoriesAttributesAndRemoval) {
  // Mixes both separators and ends in one, all of which CreateDirectories has to accept.
  const std::u16string nested = root_ + u"\\one\\two/three\\";
  dirs_ = {root_ + u"\\one", root_ + u"\\one\\two", root_ + u"\\one\\two\\three"};
  // The parent "one" does not exist yet, and CreateDirectory does not make it.
  EXPECT_FALSE(CreateDirectory(root_ + u"\\one\\two")) << "one level only";
  ASSERT_TRUE(CreateDirectories(nested));
  EXPECT_TRUE(CreateDirectories(nested)) << "existing is fine";
  const Result<> again = CreateDirectory(root_ + u"\\one");
  ASSERT_FALSE(again) << "exists already";
  EXPECT_EQ(again.error().kind, FsErrorKind::Exists);
  EXPECT_TRUE(IsDirectory(root_ + u"\\one\\two\\three"));
  EXPECT_NE(FileAttributes(nested) & kAttributeDirectory, 0u);

  const std::u16string file = root_ + u"\\one\\two\\three\\f.txt";
  EXPECT_EQ(FileAttributes(file), kInvalidAttributes);
  EXPECT_FALSE(PathExists(file));
  ASSERT_TRUE(File::Open(file, FileAccess::Write, FileCreation::CreateAlways));
  EXPECT_TRUE(PathExists(file));
  EXPECT_FALSE(IsDirectory(file));
  EXPECT_EQ(FileAttributes(file) & kAttributeDirectory, 0u);
  EXPECT_FALSE(CreateDirectories(file + u"\\below")) << "a file stands in the way";
  EXPECT_FALSE(RemoveDirectory(root_ + u"\\one\\two\\three")) << "not empty";
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_FALSE(RemoveFile(file));
  // The same call failed while f.txt was there. TearDown tries this directory again and ignores
  // that it is gone.
  EXPECT_TRUE(RemoveDirectory(root_ + u"\\one\\two\\three"));
  EXPECT_FALSE(PathExists(root_ + u"\\one\\two\\three"));
}

TEST_F(FileTest, APrivateDirectoryIsOpenToThisUserAlone) {
  const std::u16string dir = root_ + u"\\private";
  dirs_ = {dir};
  ASSERT_TRUE(CreatePrivateDirectory(dir));
  EXPECT_FALSE(CreatePrivateDirectory(dir)) << "exists already";
  EXPECT_TRUE(IsDirectory(dir));
  // The separator tells POSIX from Windows. The permission bits are compared only on POSIX, where
  // they must be exactly the owner's three, with none for group or others.
  if (std::filesystem::path::preferred_separator == '/') {
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(fs::path(root_ + u"/private")).permissions(), fs::perms::owner_all);
  }
}

TEST_F(FileTest, LongPathPrefixReachesTheSameFile) {
  const std::u16string path = FilePath(u"prefixed.txt");
  {
    // Written under the prefixed name and read under the plain one; the single byte shows that
    // both name the same file.
    File file = Opened(u"\\\\?\\" + path, FileAccess::Write, FileCreation::CreateAlways);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Write("x", 1));
  }
  File plain = Opened(path, FileAccess::Read, FileCreation::OpenExisting);
  ASSERT_TRUE(plain.IsOpen());
  EXPECT_EQ(plain.Size().value_or(0), 1u);
  const std::u16string deep = u"\\\\?\\" + root_ + u"\\p\\q";
  // Listed without the prefix, which also lets TearDown remove by plain names what was made
  // through prefixed ones.
  dirs_ = {root_ + u"\\p", root_ + u"\\p\\q"};
  EXPECT_TRUE(CreateDirectories(deep));
  EXPECT_TRUE(IsDirectory(root_ + u"\\p\\q"));
}

TEST_F(FileTest, FreeSpaceOfADirectory) {
  const Result<uint64_t> free = FreeSpace(root_);
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  const Result<uint64_t> missing = FreeSpace(root_ + u"\\missing\\folder");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().systemCode, 0u);
}

}  // namespace
}  // namespace salvor::os
