// Read proxies and the file reader over them: the stream proxy's bounds, the choice by
// name, and CMyFile's size, size text and times.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process.h"
#include "support/my_file.h"
#include "support/read_proxy.h"

namespace salvor {
namespace {

uint64_t SALVOR_CDECL TenBytes() { return 10; }
uint32_t SALVOR_STDCALL ReadDigits(void* buffer, uint32_t count, uint64_t offset) {
  static const char kDigits[] = "0123456789";
  if (offset >= 10) return 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, 10 - offset));
  std::memcpy(buffer, kDigits + offset, n);
  return n;
}
const ExternalDataSource kSource{&TenBytes, &ReadDigits};

class Stream : public ::testing::Test {
 protected:
  void SetUp() override { SetExternalDataSourceForTests(&kSource); }
  void TearDown() override { SetExternalDataSourceForTests(nullptr); }
  StreamReadProxy proxy_;
};

TEST_F(Stream, SeeksWithinTheSizeOnlyAndReadsUntilTheEnd) {
  ASSERT_EQ(proxy_.Open(u":stream:", kGenericRead, 0, nullptr, kOpenExisting, 0, 0), 1);
  EXPECT_EQ(proxy_.size, 10u);
  int32_t high = 0;
  EXPECT_EQ(proxy_.Seek(1, 10, &high, kFileBegin), kInvalidSetFilePointer);  // exactly the size
  EXPECT_EQ(proxy_.Seek(1, 9, &high, kFileBegin), 9u);
  high = -1;  // a negative move is a huge unsigned distance
  EXPECT_EQ(proxy_.Seek(1, -1, &high, kFileCurrent), kInvalidSetFilePointer);
  EXPECT_EQ(proxy_.position, 9u);
  char buffer[8] = {};
  uint32_t read = 0;
  EXPECT_EQ(proxy_.Read(1, buffer, 8, &read, nullptr), 1);
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(buffer[0], '9');
  read = 77;
  EXPECT_EQ(proxy_.Read(1, buffer, 8, &read, nullptr), 0);  // at the end: nothing, position kept
  EXPECT_EQ(read, 77u);
  EXPECT_EQ(proxy_.position, 10u);
  uint32_t sizeHigh = 5;
  EXPECT_EQ(proxy_.GetSize(1, &sizeHigh), 10u);
  EXPECT_EQ(sizeHigh, 0u);
  EXPECT_EQ(proxy_.Close(1), -1);
  EXPECT_EQ(proxy_.size, StreamReadProxy::kUnknownSize);
}

TEST(StreamWithoutSource, OpenFails) {
  StreamReadProxy proxy;
  EXPECT_EQ(proxy.Open(u":stream:", kGenericRead, 0, nullptr, kOpenExisting, 0, 0), kInvalidProxyHandle);
}

TEST(CreateReadProxy, OnlyTheExactReservedNameIsAStream) {
  const struct {
    const char16_t* name;
    bool stream;
  } kCases[] = {{u":stream:", true}, {u":Stream:", false}, {u":stream: ", false}, {nullptr, false}, {u"C:\\a", false}};
  for (const auto& c : kCases) {
    const std::unique_ptr<IReadProxy> proxy = CreateReadProxy(c.name);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(dynamic_cast<StreamReadProxy*>(proxy.get()) != nullptr, c.stream);
  }
}

os::FileTime Local(os::FileTime utc) {
  os::FileTime local = 0;
  EXPECT_TRUE(os::FileTimeToLocalFileTime(utc, &local));
  return local;
}

TEST(CMyFile, TellsSizeSizeTextAndTimesInLocalTime) {
  // One file a process: test runs of other builds may share the folder.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("salvor-my-file-test-" + std::to_string(os::CurrentProcessId()) + ".bin");
  std::ofstream(path, std::ios::binary) << std::string(1234567, 'x');
  const os::FileTime written = 131589966420000000ull, accessed = written + 36000000000ull;
  os::FileTimes utc;
  {
    os::Result<os::File> setter = os::File::Open(path.u16string(), os::FileAccess::ReadWrite, os::FileCreation::OpenExisting);
    ASSERT_TRUE(setter);
    ASSERT_TRUE(setter->SetTimes(nullptr, &accessed, &written));
    utc = setter->Times().value_or(os::FileTimes{});
  }
  ASSERT_NE(utc.creation, 0u);
  {
    CMyFile file(WString(path.u16string()));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 1234567u);
    EXPECT_EQ(file.SizeText(0, u',').ToUtf8(), "1,234,567");
    EXPECT_EQ(file.SizeText(1000, u' ').ToUtf8(), "1 234");
    EXPECT_EQ(file.SizeText(10000000, u',').ToUtf8(), "0.12");
    EXPECT_EQ(file.CreationTime(), Local(utc.creation));
    EXPECT_EQ(file.LastAccessTime(), Local(accessed));
    EXPECT_EQ(file.LastWriteTime(), Local(written));
  }
  std::filesystem::remove(path);
  CMyFile missing(WString(u"/no/such/file"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.Size(), 0u);
  EXPECT_EQ(missing.SizeText(0, u',').ToUtf8(), "0.00");
  EXPECT_EQ(missing.CreationTime(), 0u);
  EXPECT_EQ(missing.LastAccessTime(), 0u);
  EXPECT_EQ(missing.LastWriteTime(), 0u);
  // The stream has a size but no times.
  SetExternalDataSourceForTests(&kSource);
  {
    CMyFile stream(WString(u":stream:"));
    ASSERT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.Size(), 10u);
    EXPECT_EQ(stream.LastWriteTime(), 0u);
  }
  SetExternalDataSourceForTests(nullptr);
}

}  // namespace
}  // namespace salvor
