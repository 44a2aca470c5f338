/*
 * Treats the raw sample image as the reference and checks each converted image against it. The raw
 * disk is parsed and its files saved first; each container is then parsed with the same options
 * and compared by position, first the reported fields and then the saved bytes. This relies on the
 * engine reporting elements in the same order for each format.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_harness.h"

namespace salvor::tsk_test {
namespace {

namespace fs = std::filesystem;

// Saves every file a parse reported, each under its index in the parse, and returns the
// contents by index (empty where the save failed).
std::vector<std::string> SaveEveryFile(const std::string& image, const ParseLog& log, const fs::path& dir) {
  fs::create_directories(dir);
  const std::u16string source = U16(image);
  const std::u16string directory = U16(dir.string() + "/");
  std::vector<std::string> contents(log.elements.size());
  for (size_t i = 0; i < log.elements.size(); ++i) {
    if (log.elements[i].type != UGFile) continue;
    Recorded r = log.elements[i];
    // The index replaces the name because all files go into one flat folder, where equal names
    // from different source folders would collide.
    r.name = U16(std::to_string(i));
    SaveRecord record(r);
    uint8_t cancel = 0;
    if (LoadEngine().saveUGFile(source.c_str(), &record.element, directory.c_str(), &cancel) <= 0) continue;
    std::ifstream in(dir / std::to_string(i), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    contents[i] = s.str();
  }
  return contents;
}

// The sample disk converted by qemu-img and ewfacquire (the E01 in several segments)
// reports and saves exactly what the raw image does.
TEST(TskContainerFormats, ReportAndSaveWhatTheRawImageHolds) {
  const fs::path out = fs::temp_directory_path() / ("tsk_formats_" + std::to_string(getpid()));
  fs::remove_all(out);
  const std::string raw = ImagePath("sample.img");
  const ParseLog expected = Parse(raw, {.searchOrphans = true});
  ASSERT_GT(expected.result, 0);
  const std::vector<std::string> expectedContents = SaveEveryFile(raw, expected, out / "raw");
  // A save that fails for both images leaves two equal empty strings, so without this minimum the
  // content comparison could pass with nothing saved.
  ASSERT_GE(std::count_if(expectedContents.begin(), expectedContents.end(), [](const std::string& c) { return !c.empty(); }), 15);

  std::vector<std::string> missing;
  for (const char* name : {"formats/disk.vmdk", "formats/disk.vhd", "formats/disk.E01"}) {
    SCOPED_TRACE(name);
    const std::string image = ImagePath(name);
    if (!fs::exists(image)) {
      missing.push_back(name);
      continue;
    }
    const ParseLog log = Parse(image, {.searchOrphans = true});
    EXPECT_EQ(log.result, expected.result);
    // Must stop the test on a mismatch, since the loops below use one index for both lists.
    ASSERT_EQ(log.elements.size(), expected.elements.size());
    for (size_t i = 0; i < log.elements.size(); ++i) {
      EXPECT_EQ(log.elements[i].name, expected.elements[i].name);
      EXPECT_EQ(log.elements[i].size, expected.elements[i].size);
      EXPECT_EQ(log.elements[i].modified, expected.elements[i].modified);
    }
    // Each format gets its own folder beside raw: ".vmdk" loses its dot and becomes "vmdk".
    const std::vector<std::string> contents = SaveEveryFile(image, log, out / fs::path(name).extension().string().substr(1));
    for (size_t i = 0; i < contents.size(); ++i) {
      EXPECT_EQ(contents[i], expectedContents[i]) << U8(log.elements[i].name);
    }
  }
  if (fs::exists(ImagePath("formats/disk.E01"))) {
    EXPECT_EQ(LoadEngine().getAssociatedFiles(U16(ImagePath("formats/disk.E01")).c_str(), nullptr), 1)
        << "the E01 has further segments";
  }
  fs::remove_all(out);
  // Comes last so that the formats present are still compared before the test is marked as
  // skipped.
  if (!missing.empty()) GTEST_SKIP() << "not made (qemu-img or ewfacquire missing): " << missing.size() << " formats";
}

}  // namespace
}  // namespace salvor::tsk_test
