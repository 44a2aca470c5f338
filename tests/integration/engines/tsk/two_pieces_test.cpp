// Files in two pieces. On bytes laid out in memory: the scan finds where a JPEG's or a
// PNG's check fails, puts the file together from the second piece after the gap, and
// refuses what lies outside the search's bounds. On the quick-formatted card of
// tools/make_two_piece_image.py: the engine saves each picture whole, and says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <random>
#include <set>

#include "carve/carved_pieces.h"
#include "carve/signature_scan.h"
#include "carve/two_piece_search.h"
#include "engine_harness.h"

namespace salvor::carve {
namespace {

using tsk_test::ImagePath;
using tsk_test::ReadAll;

constexpr uint64_t kCluster = 4096;

class MemorySource final : public ScanSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, void* out, size_t length) override {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    read += length;
    std::memcpy(out, bytes_.data() + offset, length);
    return true;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint64_t read = 0;

 private:
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> Bytes(const std::string& name) {
  const std::string s = ReadAll(ImagePath("carve/" + name));
  return {s.begin(), s.end()};
}

enum class Gap { Random, Zeros, Text, Picture };

struct SplitCase {
  const char* name;
  const char* file;
  uint64_t firstClusters, gapClusters;
  Gap gap;
  bool gapAllocated;     // the file between is still there: the scan gets the free runs either side
  bool secondPieceFree;  // the file system calls the second piece's first cluster free
  bool clustersKnown;
  uint64_t misaligned;  // bytes the cluster grid lies off the file's start
  bool found;
};

struct Disk {
  std::vector<uint8_t> bytes;
  uint64_t start = 0, second = 0, end = 0;
};

// A cluster of random bytes, the file's first clusters, the gap, the rest of the file and
// random clusters after it.
Disk LayOut(const std::vector<uint8_t>& file, const SplitCase& c) {
  std::mt19937 random(11);
  const auto randomClusters = [&](uint64_t n) {
    std::vector<uint8_t> v(n * kCluster);
    for (uint8_t& b : v) b = static_cast<uint8_t>(random());
    return v;
  };
  Disk d;
  d.bytes = randomClusters(1);
  d.start = d.bytes.size();
  const uint64_t split = c.firstClusters * kCluster;
  d.bytes.insert(d.bytes.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(split));
  std::vector<uint8_t> gap = randomClusters(c.gapClusters);
  if (c.gap == Gap::Zeros) std::fill(gap.begin(), gap.end(), 0);
  if (c.gap == Gap::Text) {
    for (uint8_t& b : gap) b = static_cast<uint8_t>(' ' + b % 90);
  }
  if (c.gap == Gap::Picture) {
    const std::vector<uint8_t> other = Bytes("two_pieces/between_00.jpg");
    EXPECT_LE(other.size(), gap.size());
    std::copy(other.begin(), other.end(), gap.begin());
  }
  d.bytes.insert(d.bytes.end(), gap.begin(), gap.end());
  d.second = d.bytes.size();
  d.bytes.insert(d.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(split), file.end());
  d.bytes.resize((d.bytes.size() + kCluster - 1) / kCluster * kCluster, 0);
  d.end = d.bytes.size();
  const std::vector<uint8_t> after = randomClusters(4);
  d.bytes.insert(d.bytes.end(), after.begin(), after.end());
  return d;
}

class TwoPieceScan : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TwoPieceScan, FindsTheSplitAndTheSecondPieceWithinBounds) {
  const SplitCase& c = GetParam();
  const std::vector<uint8_t> file = Bytes(c.file);
  ASSERT_GT(file.size(), (c.firstClusters + 1) * kCluster);
  const Disk d = LayOut(file, c);
  const uint64_t gapBegin = d.start + c.firstClusters * kCluster;
  MemorySource source(d.bytes);
  std::map<uint64_t, CarvedFile> found;
  SignatureScan scan(source, nullptr, [&](uint64_t at, const CarvedFile& f) { found.emplace(at, f); });
  if (c.clustersKnown) {
    ClusterLayout clusters;
    clusters.bytes = kCluster;
    clusters.origin = c.misaligned;
    clusters.end = d.bytes.size();
    clusters.isFree = [&](uint64_t at) {
      if (c.gapAllocated && at >= gapBegin && at < d.second) return false;
      return c.secondPieceFree || at / kCluster != d.second / kCluster;
    };
    scan.UseClusters(clusters);
  }
  if (c.gapAllocated) {
    ASSERT_TRUE(scan.Scan({0, gapBegin}));
    ASSERT_TRUE(scan.Scan({d.second, d.bytes.size()}));
  } else {
    ASSERT_TRUE(scan.Scan({0, d.bytes.size()}));
  }
  const auto at = found.find(d.start);
  if (!c.found) {
    EXPECT_EQ(at, found.end()) << "a file where none can be put together";
    return;
  }
  ASSERT_NE(at, found.end());
  const CarvedFile& f = at->second;
  EXPECT_EQ(f.length, file.size());
  EXPECT_EQ(f.firstPiece, c.firstClusters * kCluster);
  EXPECT_EQ(f.gap, c.gapClusters * kCluster);
  const CarvedPieces pieces{d.start, f.firstPiece, f.gap};
  std::vector<uint8_t> saved;
  for (uint64_t done = 0; done < f.length;) {
    const uint64_t run = pieces.RunBytes(done, f.length - done);
    const auto from = d.bytes.begin() + static_cast<std::ptrdiff_t>(pieces.ImageOffset(done));
    saved.insert(saved.end(), from, from + static_cast<std::ptrdiff_t>(run));
    done += run;
  }
  const auto differ = std::mismatch(saved.begin(), saved.end(), file.begin(), file.end());
  EXPECT_TRUE(saved == file) << "put together from other bytes, from byte " << (differ.first - saved.begin());
  // The file between is scanned as any other bytes: a picture there is found itself.
  if (c.gap == Gap::Picture) {
    EXPECT_EQ(found.count(gapBegin), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Splits, TwoPieceScan,
    ::testing::Values(
        SplitCase{"JpegRandomGap", "two_pieces/split_01.jpg", 5, 3, Gap::Random, false, true, true, 0, true},
        // Split right after the headers: the scan's first cluster holds the tables.
        SplitCase{"JpegFirstClusterZerosGap", "two_pieces/split_01.jpg", 1, 40, Gap::Zeros, false, true, true, 0, true},
        // Another picture with the same tables between: its start ends the first piece.
        SplitCase{"JpegPictureGap", "two_pieces/split_01.jpg", 10, 40, Gap::Picture, false, true, true, 0, true},
        SplitCase{"JpegWithRestartsTextGap", "two_pieces/split_09.jpg", 6, 30, Gap::Text, false, true, true, 0, true},
        SplitCase{"JpegTextGap", "two_pieces/split_02.jpg", 9, 100, Gap::Text, false, true, true, 0, true},
        SplitCase{"PngRandomGap", "two_pieces/split_10.png", 7, 200, Gap::Random, false, true, true, 0, true},
        // The file between still allocated: the first free run ends with the first piece.
        SplitCase{"PngGapAllocated", "two_pieces/split_10.png", 20, 5, Gap::Random, true, true, true, 0, true},
        SplitCase{"JpegGapAllocated", "two_pieces/split_03.jpg", 12, 9, Gap::Random, true, true, true, 0, true},
        SplitCase{"GapBeyondTheBound", "two_pieces/split_01.jpg", 5, 257, Gap::Random, false, true, true, 0, false},
        SplitCase{"SecondPieceNotFree", "two_pieces/split_01.jpg", 5, 3, Gap::Random, false, false, true, 0, false},
        SplitCase{"ClustersUnknown", "two_pieces/split_10.png", 5, 3, Gap::Random, false, true, false, 0, false},
        SplitCase{"FileOffTheClusterGrid", "two_pieces/split_01.jpg", 5, 3, Gap::Random, false, true, true, 512,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture whose second piece is nowhere: the search gives up within its budget.
TEST(TwoPieceScan, AFileWithoutItsSecondPieceCostsABoundedSearch) {
  for (const char* name : {"two_pieces/split_00.jpg", "two_pieces/split_14.png"}) {
    std::vector<uint8_t> file = Bytes(name);
    std::mt19937 random(3);
    for (size_t i = file.size() / 2; i < file.size(); ++i) file[i] = static_cast<uint8_t>(random());
    file.resize(file.size() + 300 * kCluster);
    for (size_t i = file.size() - 300 * kCluster; i < file.size(); ++i) file[i] = static_cast<uint8_t>(random());
    MemorySource source(file);
    int found = 0;
    SignatureScan scan(source, nullptr, [&](uint64_t at, const CarvedFile&) { found += at == 0; });
    ClusterLayout clusters{kCluster, 0, file.size(), [](uint64_t) { return true; }};
    scan.UseClusters(clusters);
    ASSERT_TRUE(scan.Scan({0, file.size()}));
    EXPECT_EQ(found, 0) << name;
    EXPECT_LE(source.read, kSearchBudget + 4 * file.size()) << name;
  }
}

// The card: 10 JPEGs and 5 PNGs each in two pieces around another file, then a quick
// format. Every picture is saved byte for byte, its save saying how it was put together.
TEST(TwoPieceCard, EveryPictureIsSavedWholeFromItsTwoPieces) {
  tsk_test::ParseOptions options;
  options.carve = true;
  const std::string image = ImagePath("carve/fat32_two_pieces.img");
  const tsk_test::ParseLog log = tsk_test::Parse(image, options);
  ASSERT_GT(log.result, 0);
  std::map<std::string, std::string> originals;  // SHA-256 to name
  for (int i = 0; i < 15; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "split_%02d.%s", i, i < 10 ? "jpg" : "png");
    originals[tsk_test::Sha256Of(ReadAll(ImagePath(std::string("carve/two_pieces/") + name)))] = name;
  }
  const tsk_test::ScratchFolder out("tsk_two_pieces");
  std::set<std::string> whole;
  for (const tsk_test::Recorded& r : log.elements) {
    if (r.type != UGFile || r.attributes != u"CARVED") continue;
    ASSERT_EQ(tsk_test::SaveInto(image, r, out.path()), 1) << tsk_test::U8(r.name);
    const tsk_test::LastSave saved = tsk_test::LastSaveOfThread();
    const auto original = originals.find(saved.sha256);
    if (original == originals.end()) continue;  // a file that lay between
    whole.insert(original->second);
    EXPECT_EQ(saved.reason, kTwoPiecesNote) << original->second;
    EXPECT_EQ(tsk_test::Sha256Of(ReadAll(tsk_test::U8(saved.path))), saved.sha256) << original->second;
  }
  int jpegs = 0, pngs = 0;
  for (const std::string& name : whole) (name.ends_with(".jpg") ? jpegs : pngs)++;
  EXPECT_GE(jpegs, 9);
  EXPECT_EQ(pngs, 5);
}

}  // namespace
}  // namespace salvor::carve
