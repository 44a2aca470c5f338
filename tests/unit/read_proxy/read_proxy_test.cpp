// Read proxies and the file reader over them: the stream proxy's bounds, the choice by
// name, and CMyFile's size, size text and times.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/my_file.h"
#include "support/read_proxy.h"

namespace salvor {
namespace {

uint64_t SALVOR_CDECL TenBytes() { return 10; }
// Gives the bytes left from the offset, at most count: offset 9 with count 8 copies min(8, 1) = 1
// byte. The check for the end comes first because 10 - offset is unsigned and would wrap beyond
// it.
uint32_t SALVOR_STDCALL ReadDigits(void* buffer, uint32_t count, uint64_t offset) {
  static const char kDigits[] = "0123456789";
  if (offset >= 10) return 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, 10 - offset));
  std::memcpy(buffer, kDigits + offset, n);
  return n;
}
const ExternalDataSource kSource{&TenBytes, &ReadDigits};

// Installs the ten-byte source for each test and takes it away afterwards, so that tests without
// this fixture find no source.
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
  // The last offset that can be reached is 9, one below the size.
  EXPECT_EQ(proxy_.Seek(1, 10, &high, kFileBegin), kInvalidSetFilePointer);  // exactly the size
  EXPECT_EQ(proxy_.Seek(1, 9, &high, kFileBegin), 9u);
  high = -1;  // a negative move is a huge unsigned distance
  // Both halves together are -1. Taken as a signed move from 9 it would land on 8, a valid offset,
  // so the failure shows that the distance is not read as signed. The failed call leaves the
  // position alone.
  EXPECT_EQ(proxy_.Seek(1, -1, &high, kFileCurrent), kInvalidSetFilePointer);
  EXPECT_EQ(proxy_.position, 9u);
  char buffer[8] = {};
  uint32_t read = 0;
  // Eight bytes are asked for and one is left: a short read still counts as success.
  EXPECT_EQ(proxy_.Read(1, buffer, 8, &read, nullptr), 1);
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(buffer[0], '9');
  // A marker: at the end the proxy fails without writing the count, so a caller must look at the
  // result before using it.
  read = 77;
  EXPECT_EQ(proxy_.Read(1, buffer, 8, &read, nullptr), 0);  // at the end: nothing, position kept
  EXPECT_EQ(read, 77u);
  EXPECT_EQ(proxy_.position, 10u);
  // Starts nonzero to show that the high half is written even when it is 0.
  uint32_t sizeHigh = 5;
  EXPECT_EQ(proxy_.GetSize(1, &sizeHigh), 10u);
  EXPECT_EQ(sizeHigh, 0u);
  EXPECT_EQ(proxy_.Close(1), -1);
  EXPECT_EQ(proxy_.size, StreamReadProxy::kUnknownSize);
}

// Deliberately outside the Stream fixture, so no source is installed.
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
    // Every name gives a proxy, even null; only its class differs. The comparison minds case and a
    // trailing space.
    const std::unique_ptr<IReadProxy> proxy = CreateReadProxy(c.name);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(dynamic_cast<StreamReadProxy*>(proxy.get()) != nullptr, c.stream);
  }
}

TEST(CMyFile, TellsSizeSizeTextAndLastWriteTime) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "salvor-my-file-test.bin";
  // The temporary stream closes at the end of this statement, so all bytes are in the file before
  // the reader opens it.
  std::ofstream(path, std::ios::binary) << std::string(1234567, 'x');
  {
    CMyFile file(WString(path.u16string()));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 1234567u);
    // The first argument is a divisor, with 0 for none. 1234567 / 1000 = 1234.567 gives "1 234",
    // cut and not rounded; 1234567 / 10000000 is below one and gets two decimals, "0.12". An empty
    // size is below one too, hence "0.00" for the missing file.
    EXPECT_EQ(file.SizeText(0, u',').ToUtf8(), "1,234,567");
    EXPECT_EQ(file.SizeText(1000, u' ').ToUtf8(), "1 234");
    EXPECT_EQ(file.SizeText(10000000, u',').ToUtf8(), "0.12");
    EXPECT_NE(file.LastWriteTime(), 0u);
  }
  std::filesystem::remove(path);
  CMyFile missing(WString(u"/no/such/file"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.Size(), 0u);
  EXPECT_EQ(missing.SizeText(0, u',').ToUtf8(), "0.00");
  EXPECT_EQ(missing.LastWriteTime(), 0u);
}

}  // namespace
}  // namespace salvor
