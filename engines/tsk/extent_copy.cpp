#include "extent_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "contract/engine_exports.h"
#include "trailing_hash.h"

namespace salvor::tsk {
namespace {

constexpr uint64_t kCopyStep = 8u << 20;  // between looks at the cancel byte
// Below this, opening the image file costs more than libtsk's read through its cache.
constexpr uint64_t kSmallestCopy = 1u << 20;

// A stretch of the file: from the image at `imageOffset`, or zeros when `zeros`.
struct Piece {
  uint64_t fileOffset;
  uint64_t length;
  bool zeros;
  uint64_t imageOffset;
};

// The image files of a raw image, one after another as libtsk reads them.
class ImageFiles {
 public:
  explicit ImageFiles(const TSK_IMG_INFO* image) {
    for (int i = 0; i < image->num_img; ++i) {
      const int fd = open(image->images[i], O_RDONLY | O_CLOEXEC);
      struct stat st;
      if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        ok_ = false;
        return;
      }
      segments_.push_back({fd, end_});
      end_ += static_cast<uint64_t>(st.st_size);
    }
    ok_ = !segments_.empty() && end_ == static_cast<uint64_t>(image->size);
  }
  ~ImageFiles() {
    for (const Segment& s : segments_) close(s.fd);
  }
  ImageFiles(const ImageFiles&) = delete;
  ImageFiles& operator=(const ImageFiles&) = delete;

  bool ok() const { return ok_; }
  uint64_t size() const { return end_; }
  // The segment holding `offset`: its descriptor, the offset in it and the bytes left in it.
  void Locate(uint64_t offset, int* fd, uint64_t* inSegment, uint64_t* left) const {
    size_t i = segments_.size() - 1;
    while (i > 0 && segments_[i].start > offset) --i;
    *fd = segments_[i].fd;
    *inSegment = offset - segments_[i].start;
    *left = (i + 1 < segments_.size() ? segments_[i + 1].start : end_) - offset;
  }

 private:
  struct Segment {
    int fd;
    uint64_t start;
  };
  std::vector<Segment> segments_;
  uint64_t end_ = 0;
  bool ok_ = false;
};

// The pieces of the first `size` bytes, or false where libtsk's read must decide: runs out
// of order, beyond the file system or the image, encrypted, or short of the size.
bool PlanPieces(const TSK_FS_INFO* fs, const TSK_FS_ATTR* attribute, uint64_t size, uint64_t imageSize,
                std::vector<Piece>& pieces) {
  const uint64_t blockSize = fs->block_size;
  if (blockSize == 0) return false;
  const uint64_t initialized = attribute->nrd.initsize < 0 ? 0 : static_cast<uint64_t>(attribute->nrd.initsize);
  uint64_t covered = 0;  // bytes of the file described so far
  for (const TSK_FS_ATTR_RUN* run = attribute->nrd.run; run != nullptr && covered < size; run = run->next) {
    if (run->len == 0) continue;
    if (run->offset > UINT64_MAX / blockSize || run->offset * blockSize != covered) return false;
    if (run->len > (UINT64_MAX - covered) / blockSize) return false;
    const uint64_t length = std::min(run->len * blockSize, size - covered);
    if (run->flags & TSK_FS_ATTR_RUN_FLAG_ENCRYPTED) return false;
    if (run->flags & (TSK_FS_ATTR_RUN_FLAG_SPARSE | TSK_FS_ATTR_RUN_FLAG_FILLER)) {
      pieces.push_back({covered, length, true, 0});
    } else {
      if (run->addr > fs->last_block || run->len > fs->last_block - run->addr + 1) return false;
      const uint64_t image = fs->offset + run->addr * blockSize;
      if (image > imageSize || length > imageSize - image) return false;
      // Past the initialized size the file system holds no data: libtsk gives zeros.
      const uint64_t data = covered >= initialized ? 0 : std::min(length, initialized - covered);
      if (data > 0) pieces.push_back({covered, data, false, image});
      if (data < length) pieces.push_back({covered + data, length - data, true, 0});
    }
    covered += length;
  }
  return covered == size;
}

// 0, or the error; *ended when the image gave out before `length` bytes.
int CopyRange(const ImageFiles& image, uint64_t from, uint64_t length, int out, uint64_t to,
              std::unique_ptr<char[]>& buffer, bool* kernelCopy, bool* ended) {
  while (length > 0) {
    int fd;
    uint64_t inSegment, left;
    image.Locate(from, &fd, &inSegment, &left);
    const size_t want = static_cast<size_t>(std::min({length, left, kCopyStep}));
    ssize_t n = -1;
    if (*kernelCopy) {
      loff_t inOffset = static_cast<loff_t>(inSegment), outOffset = static_cast<loff_t>(to);
      n = copy_file_range(fd, &inOffset, out, &outOffset, want, 0);
      // Not between these two file systems (or not here at all): bytes through memory.
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) *kernelCopy = false;
    }
    if (!*kernelCopy) {
      if (!buffer) buffer = std::make_unique<char[]>(kCopyStep);
      n = pread(fd, buffer.get(), want, static_cast<off_t>(inSegment));
      if (n > 0) {
        for (ssize_t written = 0; written < n;) {
          const ssize_t w = pwrite(out, buffer.get() + written, static_cast<size_t>(n - written),
                                   static_cast<off_t>(to + static_cast<uint64_t>(written)));
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) return w < 0 ? errno : EIO;
          written += w;
        }
      } else if (n < 0) {
        // A failed read of the image is no failure of the output: libtsk decides.
        if (errno == EINTR) continue;
        *ended = true;
        return 0;
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      // copy_file_range tells no read error from a write error: the output's own are the
      // ones that stop a recovery, anything else goes back to libtsk.
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EROFS) return errno;
      *ended = true;
      return 0;
    }
    if (n == 0) {
      *ended = true;
      return 0;
    }
    from += static_cast<uint64_t>(n);
    to += static_cast<uint64_t>(n);
    length -= static_cast<uint64_t>(n);
  }
  return 0;
}

}  // namespace

ExtentCopyResult CopyExtents(TSK_FS_INFO* fs, const TSK_FS_ATTR* attribute, uint64_t size, int out,
                             const uint8_t* cancel, std::optional<os::Sha256Digest>* digest) {
  const ExtentCopyResult notApplicable{ExtentCopyResult::NotApplicable};
  if (size < kSmallestCopy) return notApplicable;
  const TSK_IMG_INFO* img = fs->img_info;
  if (img == nullptr || img->itype != TSK_IMG_TYPE_RAW || img->num_img < 1 || img->images == nullptr) return notApplicable;
  if (attribute == nullptr || !(attribute->flags & TSK_FS_ATTR_NONRES) ||
      (attribute->flags & (TSK_FS_ATTR_COMP | TSK_FS_ATTR_ENC)) || attribute->nrd.skiplen != 0 || attribute->size < 0 ||
      static_cast<uint64_t>(attribute->size) != size) {
    return notApplicable;
  }
  const ImageFiles image(img);
  if (!image.ok()) return notApplicable;
  std::vector<Piece> pieces;
  if (!PlanPieces(fs, attribute, size, image.size(), pieces)) return notApplicable;

  std::unique_ptr<char[]> buffer;
  bool kernelCopy = true;
  std::optional<TrailingHash> hash;
  if (digest != nullptr) hash.emplace(out);
  for (const Piece& piece : pieces) {
    if (piece.zeros) continue;  // a hole: the size set at the end covers a trailing one
    for (uint64_t done = 0; done < piece.length;) {
      if (KqCancelRequested(cancel)) return {ExtentCopyResult::Cancelled};
      const uint64_t step = std::min(piece.length - done, kCopyStep);
      bool ended = false;
      if (const int error = CopyRange(image, piece.imageOffset + done, step, out, piece.fileOffset + done, buffer,
                                      &kernelCopy, &ended)) {
        return {ExtentCopyResult::WriteFailed, error};
      }
      if (ended) {
        // The image is shorter than it said: start over with libtsk's read.
        if (ftruncate(out, 0) != 0) return {ExtentCopyResult::WriteFailed, errno};
        return notApplicable;
      }
      done += step;
      if (hash) hash->WrittenTo(piece.fileOffset + done);
    }
  }
  if (ftruncate(out, static_cast<off_t>(size)) != 0) return {ExtentCopyResult::WriteFailed, errno};
  if (hash) *digest = hash->Finish(size);
  return {ExtentCopyResult::Copied};
}

}  // namespace salvor::tsk

namespace salvor::tsk {

ExtentCopyResult CopyDefaultData(TSK_FS_INFO* fs, TSK_FS_FILE* file, uint32_t attributeType, uint16_t attributeId,
                                 uint64_t size, int out, const uint8_t* cancel,
                                 std::optional<os::Sha256Digest>* digest) {
  if (size < kSmallestCopy) return {ExtentCopyResult::NotApplicable};
  const TSK_FS_ATTR* defaultData = tsk_fs_file_attr_get(file);
  // A named stream or another attribute the walk reported is not the default data.
  const TSK_FS_ATTR* saved =
      attributeType == 0 ? defaultData
                         : tsk_fs_file_attr_get_type(file, static_cast<TSK_FS_ATTR_TYPE_ENUM>(attributeType), attributeId, 1);
  tsk_error_reset();
  if (defaultData == nullptr || saved != defaultData) return {ExtentCopyResult::NotApplicable};
  return CopyExtents(fs, defaultData, size, out, cancel, digest);
}

}  // namespace salvor::tsk
