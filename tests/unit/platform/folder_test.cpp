#include "platform/folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/escaped_names.h"
#include "platform/path.h"
#include "platform/utf8.h"
#include "test_paths.h"

namespace salvor::os {
namespace {

namespace fs = std::filesystem;
using testing_paths::ScratchDirectory;

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ScratchDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(CreateDirectories(root_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(Native(root_), ignored);
  }
  // The path as this process's standard library opens it.
  static fs::path Native(const std::u16string& path) { return fs::path(DisplayPath(path)); }
  std::u16string root_;
};

// A file is made new below the folder, written, timed on its descriptor and removed by
// its name; a taken name is refused as taken, and nothing there is touched.
TEST_F(FolderTest, MakesNewFilesRelativeToItselfAndNeverReplacesOne) {
  Result<Folder> folder = Folder::Open(root_);
  ASSERT_TRUE(folder) << Utf16ToUtf8(folder.error().systemText);
  // An escaped character travels as the system's names carry it: the file holds the
  // character itself where the file system takes it.
  const std::u16string name = u"caf\u00e9 " + std::u16string(1, static_cast<char16_t>(kEscapeBase + u'?')) + u".txt";
  Result<File> file = folder->CreateNewFile(name);
  ASSERT_TRUE(file) << Utf16ToUtf8(file.error().systemText);
  ASSERT_TRUE(file->Write("hello", 5));
  const FileTime written = 132000000000000000ull;  // 2019
  ASSERT_TRUE(file->SetTimes(nullptr, nullptr, &written));
  ASSERT_TRUE(file->Close());
  const fs::path onDisk = Native(root_ + u"\\" + name);
  ASSERT_TRUE(fs::exists(onDisk)) << onDisk;
  EXPECT_EQ(fs::file_size(onDisk), 5u);
  Result<File> reopened = File::Open(root_ + u"\\" + name, FileAccess::Read, FileCreation::OpenExisting);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->Times()->lastWrite, written);
  ASSERT_TRUE(reopened->Close());

  const Result<File> again = folder->CreateNewFile(name);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, FsErrorKind::Exists);
  EXPECT_EQ(fs::file_size(onDisk), 5u) << "the file there is left as it is";

  ASSERT_TRUE(folder->RemoveFile(name));
  EXPECT_FALSE(fs::exists(onDisk));
  EXPECT_FALSE(folder->RemoveFile(name));
}

// What is no folder of its own is refused: a file, a link to a folder, a missing path.
TEST_F(FolderTest, RefusesWhatIsNoFolderOfItsOwn) {
  ASSERT_TRUE(CreateDirectory(root_ + u"\\real"));
  {
    Result<File> file = File::Open(root_ + u"\\a file", FileAccess::Write, FileCreation::CreateNew);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Close());
  }
  const Result<Folder> onFile = Folder::Open(root_ + u"\\a file");
  ASSERT_FALSE(onFile);
  EXPECT_EQ(onFile.error().kind, FsErrorKind::InTheWay);
  const Result<Folder> missing = Folder::Open(root_ + u"\\nothing here");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FsErrorKind::NotFound);

  std::error_code linked;
  fs::create_directory_symlink(Native(root_ + u"\\real"), Native(root_ + u"\\link"), linked);
  if (linked) GTEST_SKIP() << "this system makes no links here: " << linked.message();
  const Result<Folder> onLink = Folder::Open(root_ + u"\\link");
  ASSERT_FALSE(onLink) << "a link to a folder is followed";
  EXPECT_EQ(onLink.error().kind, FsErrorKind::InTheWay);
  // Nor does a link inside the folder lead a new file anywhere.
  Result<Folder> folder = Folder::Open(root_);
  ASSERT_TRUE(folder);
  fs::create_symlink(Native(root_ + u"\\real\\target"), Native(root_ + u"\\dangling"), linked);
  ASSERT_FALSE(linked) << linked.message();
  const Result<File> throughLink = folder->CreateNewFile(u"dangling");
  ASSERT_FALSE(throughLink);
  EXPECT_EQ(throughLink.error().kind, FsErrorKind::Exists);
  EXPECT_FALSE(fs::exists(Native(root_ + u"\\real\\target")));
}

// The folder stays the one opened: a file made after its path was renamed lands in it,
// not in what now stands at the old path (on Windows the rename itself is refused while
// it is open).
TEST_F(FolderTest, StaysTheFolderOpenedWhenItsPathChanges) {
  ASSERT_TRUE(CreateDirectory(root_ + u"\\out"));
  Result<Folder> folder = Folder::Open(root_ + u"\\out");
  ASSERT_TRUE(folder);
  std::error_code renamed;
  fs::rename(Native(root_ + u"\\out"), Native(root_ + u"\\moved"), renamed);
  if (renamed) {
    Result<File> file = folder->CreateNewFile(u"kept.bin");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Close());
    EXPECT_TRUE(fs::exists(Native(root_ + u"\\out\\kept.bin")));
    return;
  }
  ASSERT_TRUE(CreateDirectory(root_ + u"\\out"));
  Result<File> file = folder->CreateNewFile(u"kept.bin");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Close());
  EXPECT_TRUE(fs::exists(Native(root_ + u"\\moved\\kept.bin")));
  EXPECT_FALSE(fs::exists(Native(root_ + u"\\out\\kept.bin")));
}

}  // namespace
}  // namespace salvor::os
