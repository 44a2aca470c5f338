// The JPEG carver's check of a sequential scan, on pictures of
// tools/make_two_piece_image.py (one of python3-pil's, one with restart markers): whole
// ones are carved to their end, and a scan with wrong bytes in it is refused, where
// following its markers alone would take it whole.
#include <gtest/gtest.h>

#include <random>

#include "carve/carvers.h"
#include "engine_harness.h"

namespace salvor::carve {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Picture(const std::string& name) {
  const std::string s = tsk_test::ReadAll(tsk_test::ImagePath("carve/two_pieces/" + name));
  return {s.begin(), s.end()};
}

size_t NthRestart(const Bytes& b, int n) {
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7 && n-- == 0) return i;
  }
  return b.size();
}

struct ScanCase {
  const char* name;
  const char* picture;
  std::function<void(Bytes&)> damage;
  bool carved;
};

class JpegScanCheck : public ::testing::TestWithParam<ScanCase> {};

TEST_P(JpegScanCheck, CarvesWholeScansAndRefusesWrongBytes) {
  Bytes data = Picture(GetParam().picture);
  ASSERT_GT(data.size(), 40000u);
  const size_t size = data.size();
  if (GetParam().damage) GetParam().damage(data);
  std::mt19937 random(5);
  for (int i = 0; i < 4096; ++i) data.push_back(static_cast<uint8_t>(random()));
  MemoryCarveInput in(data.data(), data.size());
  const std::optional<CarvedFile> file = CarveJpeg(in);
  ASSERT_EQ(file.has_value(), GetParam().carved);
  if (file && !GetParam().damage) {
    EXPECT_EQ(file->length, size);
  }
}

void Fill(Bytes& b, size_t from, size_t n, std::optional<uint8_t> value) {
  std::mt19937 random(9);
  for (size_t i = from; i < from + n; ++i) b[i] = value ? *value : static_cast<uint8_t>(random() & 0x7F);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, JpegScanCheck,
    ::testing::Values(
        ScanCase{"PilWhole", "split_00.jpg", nullptr, true}, ScanCase{"RestartsWhole", "split_09.jpg", nullptr, true},
        // A cluster of zeros or of text where the scan's data was: its markers still hold.
        ScanCase{"PilClusterOfZeros", "split_00.jpg", [](Bytes& b) { Fill(b, 16384, 4096, 0); }, false},
        ScanCase{"PilClusterOfText", "split_00.jpg", [](Bytes& b) { Fill(b, 16384, 4096, std::nullopt); }, false},
        ScanCase{"RestartOutOfOrder", "split_09.jpg", [](Bytes& b) { b[NthRestart(b, 2) + 1] ^= 0x04; }, false},
        ScanCase{"RestartLeftOut", "split_09.jpg",
                 [](Bytes& b) { b.erase(b.begin() + static_cast<std::ptrdiff_t>(NthRestart(b, 3)), b.begin() + static_cast<std::ptrdiff_t>(NthRestart(b, 3)) + 2); },
                 false},
        // A Huffman table with five codes of two bits, where four fit: refused as it is read.
        ScanCase{"OverfullHuffmanTable", "split_00.jpg",
                 [](Bytes& b) {
                   for (size_t i = 2; i + 8 < b.size(); ++i) {
                     if (b[i] == 0xFF && b[i + 1] == 0xC4 && b[i + 4] == 0x00) {
                       b[i + 6] = 5;  // codes of two bits (the table had 1), as many fewer of three
                       b[i + 7] = 1;
                       return;
                     }
                   }
                 },
                 false},
        // The frame says more rows than the scan holds: its MCUs end before EOI does.
        ScanCase{"FrameTallerThanItsScan", "split_09.jpg",
                 [](Bytes& b) {
                   for (size_t i = 2; i + 9 < b.size(); ++i) {
                     if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                       ++b[i + 5];  // the height's high byte: 256 rows more
                       return;
                     }
                   }
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace salvor::carve
