// A full disk during a recovery, told by the free-space answer or by a save that cannot
// write: the host is shown the file-error message, and the files written before stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../plugin_host_fixture.h"

namespace salvor {
namespace {
namespace fs = std::filesystem;
using namespace testing_support;

struct FullDiskCase {
  const char* name;
  const char* stopper;  // the element of the second file, and any save rule
};

class FullDisk : public PluginHostTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, StopsWithTheFileErrorAndKeepsWhatWasWritten) {
  OpenAndParse(std::string("result 1\n"
                   "element type=1 id=1 name=\"V\"\n"
                   "element type=4 id=2 parent=0 volume=1 size=4 name=\"first\"\n") +
       GetParam().stopper + "element type=4 id=4 parent=0 volume=1 size=4 name=\"never\"\n");
  const fs::path out = folder_.path() / "out";
  PostRecovery(out);
  ASSERT_TRUE(WaitForForm(u"The recovered files cannot be written.\nPlease make sure"));
  EXPECT_EQ(FormsStartingWith(host_.Received(), u"Recovered "), 0u);

  const fs::path dated = DatedFolderIn(out);
  EXPECT_EQ(fs::file_size(dated / "V" / "first"), 4u);
  EXPECT_FALSE(fs::exists(dated / "V" / "never"));
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, FullDisk,
    ::testing::Values(
        // No disk has 4 EiB free.
        FullDiskCase{"FreeSpaceBelowTheFileSize", "element type=4 id=3 parent=0 volume=1 size=0x4000000000000000 name=\"huge\"\n"},
        FullDiskCase{"SaveCannotWrite",
                     "element type=4 id=3 parent=0 volume=1 size=4 name=\"full\"\nsave name=\"full\" result=-5\n"}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace salvor
