// The carvers on the samples of tools/make_carve_samples.py: each finds its file's true
// end in front of unrelated bytes, refuses a cut file, and stays within bounds on
// hostile structures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "carve/carvers.h"
#include "unallocated_space.h"
#include "engine_harness.h"

namespace salvor::carve {
namespace {

std::vector<uint8_t> Sample(const std::string& name) {
  std::ifstream in(tsk_test::ImagePath("carve/samples/" + name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  return {bytes.begin(), bytes.end()};
}

// Counts what a carver reads, so a loop or an unbounded search shows.
class CountingInput final : public CarveInput {
 public:
  explicit CountingInput(const std::vector<uint8_t>& data, size_t from = 0)
      : CarveInput(data.size() - from), data_(data.data() + from) {}
  uint64_t bytesRead = 0;

 private:
  bool ReadWithin(uint64_t offset, void* out, size_t length) override {
    bytesRead += length;
    std::memcpy(out, data_ + offset, length);
    return true;
  }
  const uint8_t* data_;
};

std::vector<uint8_t> WithTrailingJunk(std::vector<uint8_t> data) {
  std::mt19937 random(7);
  for (int i = 0; i < 8192; ++i) data.push_back(static_cast<uint8_t>(random()));
  return data;
}

std::optional<CarvedFile> Carve(const std::vector<uint8_t>& data, uint64_t* bytesRead = nullptr) {
  EXPECT_GE(data.size(), kSignatureBytes);
  const Carver carver = CarverForSignature(data.data());
  if (carver == nullptr) return std::nullopt;
  CountingInput in(data);
  std::optional<CarvedFile> file = carver(in);
  if (bytesRead != nullptr) *bytesRead = in.bytesRead;
  return file;
}

struct SampleCase {
  const char* name;
  const char* extension;
};

class CarveSample : public ::testing::TestWithParam<SampleCase> {};

TEST_P(CarveSample, FindsTheWholeFileAndRefusesACutOne) {
  const std::vector<uint8_t> file = Sample(GetParam().name);
  ASSERT_GT(file.size(), 1000u) << GetParam().name;
  uint64_t bytesRead = 0;
  const std::optional<CarvedFile> carved = Carve(WithTrailingJunk(file), &bytesRead);
  ASSERT_TRUE(carved) << GetParam().name;
  EXPECT_EQ(carved->length, file.size());
  EXPECT_EQ(carved->extension, GetParam().extension);
  EXPECT_LE(bytesRead, 8 * file.size() + (1 << 20)) << "reads each byte a few times at most";

  std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 2 / 3));
  const std::optional<CarvedFile> fromCut = Carve(cut);
  if (std::string(GetParam().extension) == "mp3") {
    // Audio frames hold no end: a cut MP3 is the frames that are whole.
    ASSERT_TRUE(fromCut);
    EXPECT_LE(fromCut->length, cut.size());
  } else {
    EXPECT_FALSE(fromCut) << GetParam().name << " carved as " << fromCut->length << " bytes of " << cut.size();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CarveSample,
    ::testing::Values(SampleCase{"sample.jpg", "jpg"}, SampleCase{"sample.png", "png"},
                      SampleCase{"sample.gif", "gif"}, SampleCase{"sample.bmp", "bmp"},
                      SampleCase{"sample.pdf", "pdf"}, SampleCase{"sample.docx", "docx"},
                      SampleCase{"sample.xlsx", "xlsx"}, SampleCase{"sample.pptx", "pptx"},
                      SampleCase{"sample.odt", "odt"}, SampleCase{"sample.jar", "jar"},
                      SampleCase{"sample.zip", "zip"}, SampleCase{"sample.sqlite", "sqlite"},
                      SampleCase{"sample.wav", "wav"}, SampleCase{"sample.avi", "avi"},
                      SampleCase{"sample.mp4", "mp4"}, SampleCase{"sample.mov", "mov"},
                      SampleCase{"sample.mp3", "mp3"}),
    [](const auto& info) { return std::string(info.param.extension); });

// Hostile structures carry a valid signature and are refused, reading little.
class CarveHostile : public ::testing::TestWithParam<const char*> {};

TEST_P(CarveHostile, IsRefusedWithinBounds) {
  const std::vector<uint8_t> data = WithTrailingJunk(Sample(GetParam()));
  ASSERT_NE(CarverForSignature(data.data()), nullptr);
  uint64_t bytesRead = 0;
  EXPECT_FALSE(Carve(data, &bytesRead)) << GetParam();
  EXPECT_LE(bytesRead, 8 * data.size() + (1 << 20));
}

INSTANTIATE_TEST_SUITE_P(Structures, CarveHostile,
                         ::testing::Values("hostile_zip_loop.zip", "hostile_zip_count.zip", "hostile_png_2g.png",
                                           "hostile_mp4_large.mp4", "hostile_mp4_zero.mp4",
                                           "hostile_jpeg_noeoi.jpg", "hostile_sqlite_pages.sqlite"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(8, n.find('.') - 8);
                         });

// The scan looks at a sector only when its first bytes pass a cheap filter: every
// signature a carver accepts must pass it, whatever its first two bytes.
TEST(CarveSignatures, TheScanFilterPassesEverySignatureAndFewOthers) {
  for (const char* name : {"sample.jpg", "sample.png", "sample.gif", "sample.bmp", "sample.pdf", "sample.zip",
                           "sample.sqlite", "sample.wav", "sample.avi", "sample.mp4", "sample.mov", "sample.mp3"}) {
    const std::vector<uint8_t> file = Sample(name);
    ASSERT_GE(file.size(), kSignatureBytes) << name;
    EXPECT_EQ(NextSignatureCandidate(file.data(), 0, kSignatureBytes, 512), 0u) << name;
    std::vector<uint8_t> head(file.begin(), file.begin() + kSignatureBytes);
    for (int pair = 0; pair < 0x10000; ++pair) {
      head[0] = static_cast<uint8_t>(pair >> 8);
      head[1] = static_cast<uint8_t>(pair);
      if (CarverForSignature(head.data()) != nullptr) {
        ASSERT_EQ(NextSignatureCandidate(head.data(), 0, kSignatureBytes, 512), 0u) << name << " with " << pair;
      }
    }
  }
  std::vector<uint8_t> noise(8 << 20);
  std::mt19937 random(11);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  const std::vector<uint8_t> png = Sample("sample.png");
  std::memcpy(noise.data() + 4096 * 512, png.data(), kSignatureBytes);
  size_t candidates = 0, at = 0;
  bool sawPng = false;
  while ((at = NextSignatureCandidate(noise.data(), at, noise.size(), 512)) < noise.size()) {
    EXPECT_EQ(at % 512, 0u);
    sawPng |= at == 4096 * 512;
    ++candidates;
    at += 512;
  }
  EXPECT_TRUE(sawPng);
  EXPECT_LT(candidates, 16u) << "of " << noise.size() / 512 << " sectors of random bytes";
}

// Searches for either of two patterns: the first to start wins, a pattern must end inside
// the range, and one that only begins like a pattern is passed over.
TEST(CarveInputSearch, FindsTheFirstOfEitherPattern) {
  struct Case {
    std::string data, first, second;
    std::optional<uint64_t> at;
    int which;
  };
  const Case cases[] = {
      {"xx%%PDF-1.4 %%EOF", "%%EOF", "%PDF-", 3, 1},
      {"%PDx %%EO %%EOF", "%%EOF", "%PDF-", 10, 0},
      {"abc %%EO", "%%EOF", "%PDF-", std::nullopt, 0},
      {"PK\x01\x02 ... PK\x05\x06", "PK\x05\x06", "PK\x01\x02", 0, 1},
      {"no end here", "%%EOF", "%%EOF", std::nullopt, 0},
      {"end %%EOF", "%%EOF", "%%EOF", 4, 0},
  };
  for (const Case& c : cases) {
    MemoryCarveInput in(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
    const std::optional<CarveInput::Hit> hit = in.FindEither(0, c.data.size(), c.first, c.second);
    ASSERT_EQ(hit.has_value(), c.at.has_value()) << c.data;
    if (hit) {
      EXPECT_EQ(hit->offset, *c.at) << c.data;
      EXPECT_EQ(hit->which, c.which) << c.data;
    }
  }
}

// Sectors that each start like a ZIP with data descriptors, or a PDF, and never end: every
// one searches ahead for its end. With the scan's memo of what earlier searches found
// absent, the whole run is read a few times over, not once per sector.
TEST(CarveBounds, FalseStartsShareTheirSearches) {
  for (const std::string& start : {std::string("PK\x03\x04\x14\x00\x08\x00", 8), std::string("%PDF-1.4\n")}) {
    std::vector<uint8_t> data(2 << 20);
    std::mt19937 random(3);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    for (size_t at = 0; at < data.size(); at += 512) std::memcpy(data.data() + at, start.data(), start.size());
    SearchMemo memo;
    uint64_t bytesRead = 0;
    for (size_t at = 0; at < data.size(); at += 512) {
      CountingInput in(data, at);
      in.UseMemo(&memo, at);
      EXPECT_FALSE(CarverForSignature(data.data() + at)(in));
      bytesRead += in.bytesRead;
    }
    EXPECT_LE(bytesRead, 16 * data.size()) << start;
  }
}

TEST(CarveDates, ComeFromTheContent) {
  const auto jpeg = Carve(Sample("sample.jpg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->created, CivilSeconds(2021, 6, 15, 10, 20, 30));  // EXIF DateTime
  const auto pdf = Carve(Sample("sample.pdf"));
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pdf->created, CivilSeconds(2020, 1, 2, 3, 4, 5));
  const auto docx = Carve(Sample("sample.docx"));
  ASSERT_TRUE(docx);
  EXPECT_EQ(docx->modified, CivilSeconds(2019, 3, 4, 5, 6, 8));
  EXPECT_EQ(CivilSeconds(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(CivilSeconds(2000, 3, 1, 0, 0, 0), 951868800);
}

// Every prefix of a sample ends within the input: no read past the limit, no hang.
TEST(CarveBounds, EveryCutOfEverySampleStaysInside) {
  for (const char* name : {"sample.jpg", "sample.png", "sample.zip", "sample.mp4", "sample.pdf", "sample.gif",
                           "sample.wav", "sample.mp3", "sample.sqlite", "sample.bmp"}) {
    const std::vector<uint8_t> file = Sample(name);
    for (size_t cut = kSignatureBytes; cut < file.size(); cut += 997) {
      const std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
      const std::optional<CarvedFile> carved = Carve(part);
      if (carved) {
        EXPECT_LE(carved->length, cut) << name;
      }
    }
  }
}

}  // namespace
}  // namespace salvor::carve

namespace salvor::carve {
namespace {

// The space outside the partitions: the image less every partition, overlapping and
// unordered ones included.
TEST(CarveSpace, SubtractLeavesWhatNothingCovers) {
  struct Case {
    std::vector<ByteRange> from, taken, left;
  };
  const auto same = [](const std::vector<ByteRange>& a, const std::vector<ByteRange>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ByteRange& x, const ByteRange& y) { return x.begin == y.begin && x.end == y.end; });
  };
  const Case cases[] = {
      {{{0, 100}}, {}, {{0, 100}}},
      {{{0, 100}}, {{10, 20}, {50, 60}}, {{0, 10}, {20, 50}, {60, 100}}},
      {{{0, 100}}, {{50, 60}, {10, 55}}, {{0, 10}, {60, 100}}},
      {{{0, 100}}, {{0, 100}}, {}},
      {{{0, 10}, {20, 30}}, {{5, 25}}, {{0, 5}, {25, 30}}},
      {{{0, 100}}, {{90, 200}, {-1ull - 10, -1ull}}, {{0, 90}}},
  };
  for (const Case& c : cases) EXPECT_TRUE(same(Subtract(c.from, c.taken), c.left));
}

}  // namespace
}  // namespace salvor::carve
