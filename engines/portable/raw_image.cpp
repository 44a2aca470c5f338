/*
 * Presents one file, or a run of numbered files, as a single range of bytes. OpenRawImage opens
 * the given path, then follows .002, .003 and so on, giving each segment a start equal to the end
 * of the one before. RawImage relies on that order: a read walks the list once, front to back.
 */
#include "raw_image.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/file.h"

namespace salvor::portable {
namespace {

// More segments than any image tool numbers.
constexpr int kMaxSegments = 9999;

struct Segment {
  os::File file;
  // start is the segment's place in the joined image, not an offset in its own file.
  uint64_t start = 0, length = 0;
};

class RawImage final : public ImageReader {
 public:
  explicit RawImage(std::vector<Segment> segments) : segments_(std::move(segments)) {
    for (const Segment& s : segments_) size_ += s.length;
  }
  uint64_t size() const override { return size_; }

 protected:
  size_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    for (Segment& s : segments_) {
      if (done == length) break;
      const uint64_t at = offset + done;
      // Passes over segments that do not hold the next byte, empty ones included. With segments of
      // 100 and 50 bytes, a 30-byte read at 90 takes 10 from the first; at is then 100, and the
      // second gives 20 from its own start.
      if (at >= s.start + s.length || at < s.start) continue;
      const uint64_t within = at - s.start;
      const auto want = static_cast<uint32_t>(std::min<uint64_t>({uint64_t{length - done}, s.length - within, uint64_t{1} << 30}));
      if (!s.file.Seek(static_cast<int64_t>(within), os::SeekOrigin::Begin)) break;
      const os::Result<uint32_t> read = s.file.Read(out + done, want);
      if (!read) break;
      const uint32_t got = *read;
      done += got;
      // A short read ends the call, so the count returned covers bytes that follow on from offset
      // without a hole.
      if (got < want) break;
    }
    return done;
  }

 private:
  std::vector<Segment> segments_;
  uint64_t size_ = 0;
};

// "NAME.001" -> "NAME.", or empty when the path is no first segment.
std::u16string SegmentStem(std::u16string_view path) {
  if (path.size() < 5 || !path.ends_with(u".001")) return {};
  return std::u16string(path.substr(0, path.size() - 3));
}

// Pads to three digits and grows beyond them: 2 gives "002", 1000 gives "1000".
std::u16string SegmentPath(const std::u16string& stem, int number) {
  std::u16string digits;
  for (int n = number; n > 0 || digits.size() < 3; n /= 10) digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
  return stem + digits;
}

// The error when the segment cannot be opened or measured.
std::optional<os::FsError> OpenSegment(std::u16string_view path, uint64_t start, std::vector<Segment>& into) {
  os::Result<os::File> file = os::File::Open(path, os::FileAccess::Read, os::FileCreation::OpenExisting);
  if (!file) return file.error();
  Segment s;
  s.file = std::move(*file);
  const os::Result<uint64_t> size = s.file.Size();
  if (!size) return size.error();
  s.start = start;
  s.length = *size;
  into.push_back(std::move(s));
  return std::nullopt;
}

}  // namespace

OpenedImage OpenRawImage(std::u16string_view path) {
  OpenedImage opened;
  std::vector<Segment> segments;
  // Only a failure of the path asked for is reported to the caller.
  if (const std::optional<os::FsError> error = OpenSegment(path, 0, segments)) {
    opened.noAccess = error->kind == os::FsErrorKind::AccessDenied;
    opened.why = u"the source cannot be opened: " + error->systemText;
    return opened;
  }
  if (const std::u16string stem = SegmentStem(path); !stem.empty()) {
    for (int n = 2; n <= kMaxSegments; ++n) {
      const std::u16string next = SegmentPath(stem, n);
      // The first number that is absent or does not open ends the image there, without an error. A
      // failed OpenSegment adds nothing, so the list stays whole.
      if (!os::PathExists(next) || OpenSegment(next, segments.back().start + segments.back().length, segments)) break;
    }
  }
  opened.image = std::make_unique<RawImage>(std::move(segments));
  return opened;
}

// Tests only that the second segment exists, without opening it; false for a path not ending in
// ".001".
bool HasFurtherSegments(std::u16string_view path) {
  const std::u16string stem = SegmentStem(path);
  return !stem.empty() && os::PathExists(SegmentPath(stem, 2));
}

}  // namespace salvor::portable
