// The compressed streams carved on both targets: a member that gzip wrote, placed on an
// image among unrelated bytes, comes back whole from the carving scan; one whose trailer
// does not hold what its data inflates to does not.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "../../../beside_the_test.h"
#include "carve/signature_scan.h"
#include "platform/file.h"

namespace salvor::carve {
namespace {

// Uses EXPECT because gtest's fatal assertions cannot be used in a function that returns a value.
// On a missing file it returns an empty vector, and the callers' size check then stops the test.
std::vector<uint8_t> SampleGzip() {
  auto file = os::File::Open(testing_support::BesideTheTest(u"carve_sample.gz"), os::FileAccess::Read,
                             os::FileCreation::OpenExisting);
  EXPECT_TRUE(file.ok()) << "carve_sample.gz is made beside the test";
  std::vector<uint8_t> bytes;
  if (!file.ok()) return bytes;
  uint8_t chunk[4096];
  for (;;) {
    // A read of zero bytes is the end of the file. A failed read ends the loop too, returning what
    // was gathered so far.
    auto got = file->Read(chunk, sizeof chunk);
    if (!got.ok() || *got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + *got);
  }
  return bytes;
}

class MemoryImage final : public ScanSource {
 public:
  explicit MemoryImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, void* out, size_t length) override {
    // Comparing length with the bytes left avoids computing offset + length, which could wrap.
    // With 100 bytes, offset 90 and length 20, 20 exceeds the 10 left and the read is refused
    // whole.
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    std::memcpy(out, bytes_.data() + offset, length);
    return true;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

struct Found {
  uint64_t offset;
  CarvedFile file;
};

// Random bytes (a fixed seed) with `content` at `at`.
std::vector<uint8_t> ImageHolding(const std::vector<uint8_t>& content, uint64_t at) {
  std::mt19937 random(11);
  // The 64 sectors of noise after the content mean that the end of the image does not give away
  // where the member ends.
  std::vector<uint8_t> bytes(at + content.size() + 64 * kCarveSector);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  std::copy(content.begin(), content.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

std::vector<Found> ScanWhole(MemoryImage& image) {
  std::vector<Found> found;
  // The scan is given the address of this flag, so it has to outlive the scan. It stays 0, so
  // nothing asks the scan to stop.
  const uint8_t cancel = 0;
  SignatureScan scan(image, &cancel, [&](uint64_t offset, const CarvedFile& file) { found.push_back({offset, file}); });
  EXPECT_TRUE(scan.Scan(ByteRange{0, image.size()}));
  return found;
}

TEST(StreamCarversTest, CarvesAGzipMemberOnAnImageByteForByte) {
  const std::vector<uint8_t> sample = SampleGzip();
  ASSERT_GT(sample.size(), 1000u);
  // A multiple of the sector size, so the member starts on a sector boundary.
  constexpr uint64_t kAt = 40 * kCarveSector;
  MemoryImage image(ImageHolding(sample, kAt));
  const std::vector<Found> found = ScanWhole(image);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].offset, kAt);
  EXPECT_EQ(found[0].file.extension, "gz");
  ASSERT_EQ(found[0].file.length, sample.size());
  EXPECT_TRUE(std::equal(sample.begin(), sample.end(), image.bytes().begin() + static_cast<std::ptrdiff_t>(kAt)));
}

TEST(StreamCarversTest, RefusesAGzipMemberWhoseTrailerDoesNotHold) {
  const std::vector<uint8_t> sample = SampleGzip();
  ASSERT_GT(sample.size(), 1000u);
  struct Damage {
    const char* what;
    size_t fromEnd;
  };
  for (const Damage damage : {Damage{"trailer CRC", 8}, Damage{"trailer length", 4}}) {
    std::vector<uint8_t> damaged = sample;
    // A gzip member ends with a 4-byte CRC and then a 4-byte length. Counting back 8 bytes reaches
    // the first byte of the CRC and 4 the first byte of the length, so each pass flips one bit in
    // one field and leaves the compressed data intact.
    damaged[damaged.size() - damage.fromEnd] ^= 1;
    MemoryImage image(ImageHolding(damaged, 8 * kCarveSector));
    EXPECT_TRUE(ScanWhole(image).empty()) << damage.what;
  }
}

}  // namespace
}  // namespace salvor::carve
