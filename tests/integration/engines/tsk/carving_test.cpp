// Carving through the loaded engine on the images of tools/make_carve_images.sh: what
// it reports where, that each carved file saves as the sample it was made of, that the
// walk's own deleted files are not carved again, and that without KqSetCarving nothing
// changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine_harness.h"

namespace salvor::tsk_test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Image(const std::string& name) { return ImagePath("carve/" + name); }

struct Carved {
  std::string volume, extension;
  const Recorded* element;
};

// The carved files of a parse, checked for their place in the tree: a file in a folder
// named after its extension, in "Carved files" at the root of its volume.
std::vector<Carved> CarvedFiles(const ParseLog& log) {
  std::map<uint64_t, const Recorded*> byId;
  for (const Recorded& r : log.elements) byId[r.id] = &r;
  std::vector<Carved> carved;
  for (const Recorded& r : log.elements) {
    if (r.type != UGFile || r.attributes != u"CARVED") continue;
    const Recorded* type = byId[r.parentId];
    EXPECT_NE(type, nullptr);
    if (type == nullptr) continue;
    const Recorded* top = byId[type->parentId];
    EXPECT_TRUE(top != nullptr && top->name == u"Carved files" && top->parentId == 0) << U8(r.name);
    const std::string name = U8(r.name);
    EXPECT_EQ(name, "f" + std::to_string(r.valueA / 512) + "." + U8(type->name));
    EXPECT_EQ(name.substr(name.find('.') + 1), U8(type->name));
    carved.push_back({U8(byId[r.volumeId]->name), U8(type->name), &r});
  }
  return carved;
}

struct ImageCase {
  const char* image;
  std::map<std::string, std::multiset<std::string>> carvedByVolume;
};

class CarveImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(CarveImage, CarvesWhatNoFileHoldsAndSavesItWhole) {
  ParseOptions options;
  options.carve = true;
  const ParseLog log = Parse(Image(GetParam().image), options);
  ASSERT_GT(log.result, 0);
  std::map<std::string, std::multiset<std::string>> found;
  const std::vector<Carved> carved = CarvedFiles(log);
  for (const Carved& c : carved) found[c.volume].insert(c.extension);
  EXPECT_EQ(found, GetParam().carvedByVolume);

  const fs::path out = fs::temp_directory_path() / ("tsk_carve_" + std::to_string(getpid()));
  fs::remove_all(out);
  fs::create_directories(out);
  for (const Carved& c : carved) {
    const std::string sample = ReadAll(ImagePath("carve/samples/sample." + c.extension));
    EXPECT_EQ(c.element->size, sample.size()) << c.extension;
    ASSERT_EQ(SaveInto(Image(GetParam().image), *c.element, out.string()), 1) << c.extension;
    EXPECT_EQ(ReadAll(out / U8(c.element->name)), sample) << c.extension;
    EXPECT_EQ(LastSaveOfThread().sha256, Sha256Of(sample)) << c.extension;
  }
  fs::remove_all(out);

  // The scan's own rows: the bytes it scanned and the files it carved.
  ASSERT_NE(log.lastRows, nullptr);
  ASSERT_GE(log.lastRowCount, 6);
  EXPECT_EQ(U8(log.lastRows[4].name), "Bytes scanned");
  EXPECT_GT(log.lastRows[4].value, 0u);
  EXPECT_EQ(log.lastRows[5].value, carved.size());
  EXPECT_EQ(log.percents.back(), 100.0);
}

const std::multiset<std::string> kAllSamples = {
    "jpg",  "png", "gif",  "bmp",  "pdf", "docx", "xlsx", "pptx", "odt", "jar",  "zip", "sqlite",
    "wav",  "avi", "mp4",  "mov",  "mp3", "heic", "avif", "3gp",  "m4a", "mkv",  "webm", "ogg",
    "opus", "7z",  "gz",   "xz",   "bz2", "webp", "ico",  "psd",  "cr3", "flac", "tif", "dng", "cr2", "nef", "arw", "orf", "rw2", "pef", "raf", "doc", "xls", "ppt", "msg", "rtf", "rar"};

INSTANTIATE_TEST_SUITE_P(
    Images, CarveImage,
    ::testing::Values(
        // Deleted, their inodes cleared: only carving finds them; kept.jpg is the walk's.
        ImageCase{"ext4_clri.img", {{"carve", {"jpg", "png", "pdf", "docx", "sqlite", "mp4", "wav"}}}},
        ImageCase{"fat32_reformat.img", {{"AGAIN", kAllSamples}}},
        // The deleted JPEG is the walk's (its first cluster is known): nothing to carve.
        ImageCase{"fat_deleted.img", {}},
        ImageCase{"damaged_part.img",
                  {{"Partition 1 (no file system)", {"jpg", "pdf", "zip", "mp3", "bmp"}},
                   {"Unpartitioned space", {"gif", "wav"}}}}),
    [](const auto& info) {
      std::string n = info.param.image;
      return n.substr(0, n.find('.'));
    });

TEST(CarveSwitch, WithoutItTheParseIsTheWalkAlone) {
  const ParseLog plain = Parse(Image("ext4_clri.img"));
  ParseOptions options;
  options.carve = true;
  const ParseLog carving = Parse(Image("ext4_clri.img"), options);
  EXPECT_TRUE(CarvedFiles(plain).empty());
  // The walk's elements come first and alike; carving adds its folders and files.
  ASSERT_GT(carving.elements.size(), plain.elements.size());
  EXPECT_EQ(carving.elements.size() - plain.elements.size(), 7u + 7u + 1u);
  // A damaged partition is left out without carving, as before.
  EXPECT_LE(Parse(Image("damaged_part.img")).result, 0);
}

TEST(CarveSwitch, CancelStopsTheScan) {
  ParseOptions options;
  options.carve = true;
  options.cancelAfter = 6;  // the volume, "Carved files" and the first types
  const ParseLog log = Parse(Image("fat32_reformat.img"), options);
  EXPECT_LT(CarvedFiles(log).size(), kAllSamples.size());
  EXPECT_LE(log.elements.size(), 7u);
}

// A folder whose path leaves no room for the name below the system's path limit: a
// carved file is refused there as a walked one is, not made where no tool of the
// user's could open it by its path.
TEST(CarvedSave, MeetsThePathLimitAsAWalkedFileDoes) {
  ParseOptions options;
  options.carve = true;
  const std::string image = Image("ext4_clri.img");
  const ParseLog log = Parse(image, options);
  const std::vector<Carved> carved = CarvedFiles(log);
  ASSERT_FALSE(carved.empty());
  const Recorded* walked = nullptr;
  for (const Recorded& r : log.elements) {
    if (!walked && r.type == UGFile && r.size > 0 && r.attributes != u"CARVED") walked = &r;
  }
  ASSERT_NE(walked, nullptr);

  const fs::path out = fs::temp_directory_path() / ("tsk_carve_deep_" + std::to_string(getpid()));
  fs::remove_all(out);
  fs::path deep = out;
  while (deep.native().size() + 201 < PATH_MAX - 20) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  for (const Recorded* r : {walked, carved[0].element}) {
    Recorded longName = *r;
    longName.name = std::u16string(200, u'\u00e9');  // 400 bytes: cut to one component of 255
    EXPECT_EQ(SaveInto(image, longName, deep.string()), 0) << U8(r->name) << " past PATH_MAX";
    EXPECT_TRUE(fs::is_empty(deep)) << U8(r->name);
    EXPECT_EQ(SaveInto(image, longName, out.string()), 1) << U8(r->name) << " where the path fits";
  }
  fs::remove_all(out);
}

}  // namespace
}  // namespace salvor::tsk_test
