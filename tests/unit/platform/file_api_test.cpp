/*
 * Checks file functions that follow the Win32 calls in name, arguments and results, using a real
 * file of ten digits. The fixture writes it through the File class before each test and removes it
 * afterwards. One test follows the position of a single handle through seeks and reads; the other
 * goes through creation modes and failures.
 */
#include "platform/file_api.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/file.h"
#include "test_paths.h"

namespace salvor::os::win32api {
namespace {

class FileApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing_paths::ScratchDirectory("fileapi") + u".bin";
    Result<File> file = File::Open(path_, FileAccess::Write, FileCreation::CreateAlways);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write("0123456789", 10));
    // Some opens below ask for share mode 0, which Windows refuses while another handle is open.
    ASSERT_TRUE(file->Close());
  }
  void TearDown() override { EXPECT_TRUE(RemoveFile(path_)); }
  std::u16string path_;
};

TEST_F(FileApiTest, OpenReadSeekAndSizeAsWin32Does) {
  const Handle h = CreateFileW(path_.c_str(), kGenericRead, 1, nullptr, kOpenExisting, 0x80, 0);
  ASSERT_NE(h, kInvalidHandle);
  // Starts as 7 so that the 0 expected below proves the call wrote it.
  uint32_t high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);

  struct Seek {
    int32_t low;
    bool withHigh;
    int32_t high;
    uint32_t method;
    uint32_t position;  // kInvalidSetFilePointer: fails
  };
  // The rows build on each other: 4, then 4 + 2 = 6, then 10 - 3 = 7, then 7 - 1 = 6, and 6 - 20
  // fails. In the last row a high half of 1 means 2^32, whose low half, the returned value, is 0.
  const Seek kSeeks[] = {
      {4, false, 0, kFileBegin, 4},
      {2, false, 0, kFileCurrent, 6},
      {-3, false, 0, kFileEnd, 7},
      {-1, true, -1, kFileCurrent, 6},          // a 64-bit distance of -1
      {-20, false, 0, kFileCurrent, kInvalidSetFilePointer},  // before the start
      {0, true, 1, kFileBegin, 0},              // 4 GiB: past the end is allowed
  };
  for (const Seek& s : kSeeks) {
    SCOPED_TRACE(::testing::Message() << s.low << "/" << s.high << " method " << s.method);
    int32_t high32 = s.high;
    EXPECT_EQ(SetFilePointer(h, s.low, s.withHigh ? &high32 : nullptr, s.method), s.position);
  }

  int32_t high32 = 0;
  EXPECT_EQ(SetFilePointer(h, 8, &high32, kFileBegin), 8u);
  EXPECT_EQ(high32, 0);
  char buffer[8] = {};
  uint32_t read = 99;
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 2u) << "a short read at the end";
  EXPECT_EQ(std::string(buffer, read), "89");
  // Reading at the end is a success with zero bytes, not a failure.
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FileApiTest, CreationDispositionsAndFailures) {
  EXPECT_EQ(CreateFileW(path_.c_str(), kGenericWrite, 0, nullptr, kCreateNew, 0, 0), kInvalidHandle);
  const std::u16string missing = path_ + u".missing";
  EXPECT_EQ(CreateFileW(missing.c_str(), kGenericRead, 1, nullptr, kOpenExisting, 0, 0), kInvalidHandle);
  EXPECT_NE(LastSystemError(), 0u);

  const Handle truncated = CreateFileW(path_.c_str(), kGenericRead | kGenericWrite, 0, nullptr, kTruncateExisting, 0, 0);
  ASSERT_NE(truncated, kInvalidHandle);
  EXPECT_EQ(GetFileSize(truncated, nullptr), 0u);
  EXPECT_TRUE(CloseHandle(truncated));

  // Opening this name with kOpenExisting failed above, so here the call has to create the file.
  const Handle created = CreateFileW(missing.c_str(), kGenericWrite, 0, nullptr, kOpenAlways, 0, 0);
  ASSERT_NE(created, kInvalidHandle);
  EXPECT_TRUE(CloseHandle(created));
  EXPECT_TRUE(PathExists(missing));
  EXPECT_TRUE(RemoveFile(missing));
}

}  // namespace
}  // namespace salvor::os::win32api
