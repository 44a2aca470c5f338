/*
 * Recognises a VHD by its footer and turns it into an image of the disk inside. A fixed disk needs
 * no more than the footer, while a dynamic one also needs its header and block table checked and
 * loaded. FixedVhd then passes offsets straight through, and DynamicVhd maps them block by block.
 * Either one takes ownership of the file reader.
 */
#include "vhd_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "byte_order.h"

namespace salvor::portable {
namespace {

constexpr uint32_t kFixed = 2, kDynamic = 3, kDifferencing = 4;
constexpr uint32_t kUnallocatedBlock = 0xFFFFFFFFu;
constexpr uint64_t kSector = 512;
// Block sizes the format's tools write lie far inside these bounds.
constexpr uint32_t kMinBlock = 512, kMaxBlock = 256u << 20;
constexpr uint32_t kMaxBlocks = 1u << 24;  // 32 TiB of 2 MiB blocks

class FixedVhd final : public ImageReader {
 public:
  FixedVhd(std::unique_ptr<ImageReader> file, uint64_t size) : file_(std::move(file)), size_(size) {}
  uint64_t size() const override { return size_; }

 protected:
  size_t ReadAt(uint64_t offset, void* buffer, size_t length) override { return file_->Read(offset, buffer, length); }

 private:
  std::unique_ptr<ImageReader> file_;
  uint64_t size_;
};

class DynamicVhd final : public ImageReader {
 public:
  // A 2 MiB block has 4096 sectors, so its bitmap takes 4096 bits, or 512 bytes: exactly one
  // sector. A smaller bitmap is still rounded up to 512 bytes.
  DynamicVhd(std::unique_ptr<ImageReader> file, uint64_t size, uint32_t blockSize, std::vector<uint32_t> table)
      : file_(std::move(file)), size_(size), blockSize_(blockSize), table_(std::move(table)) {
    // Each block starts with its sector bitmap, padded to whole sectors.
    bitmapBytes_ = ((blockSize_ / kSector + 7) / 8 + kSector - 1) / kSector * kSector;
  }
  uint64_t size() const override { return size_; }

 protected:
  // With 2 MiB blocks, offset 5000000 falls in block 2 at 805696. If the table puts that block at
  // sector 100, the data is read from 51200 + 512 + 805696 = 857408 in the file.
  size_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
      const uint64_t at = offset + done;
      const uint64_t block = at / blockSize_;
      const uint64_t within = at % blockSize_;
      // Each step stops at the block's end, since the next block may lie anywhere in the file.
      const size_t n = static_cast<size_t>(std::min<uint64_t>(length - done, blockSize_ - within));
      const uint32_t sector = block < table_.size() ? table_[block] : kUnallocatedBlock;
      if (sector == kUnallocatedBlock) {
        std::memset(out + done, 0, n);  // a block never written reads as zeros
      } else if (file_->Read(uint64_t{sector} * kSector + bitmapBytes_ + within, out + done, n) != n) {
        // Bytes of the piece that failed are not counted; those before it are.
        break;
      }
      done += n;
    }
    return done;
  }

 private:
  std::unique_ptr<ImageReader> file_;
  uint64_t size_;
  uint32_t blockSize_;
  uint64_t bitmapBytes_ = 0;
  std::vector<uint32_t> table_;
};

bool IsFooter(const uint8_t* p) { return std::memcmp(p, "conectix", 8) == 0; }

}  // namespace

// A null result leaves the file with the caller, as it is moved from only on success. If why is
// untouched the file has no VHD footer; if it is set, the file is a VHD that cannot be used. why
// must not be null, for it is written without a check.
std::unique_ptr<ImageReader> OpenVhdImage(std::unique_ptr<ImageReader>& file, std::u16string* why) {
  const uint64_t fileSize = file->size();
  if (fileSize < kSector) return nullptr;
  uint8_t footer[kSector];
  // Tools before 2004 wrote a 511-byte footer.
  uint64_t footerAt = fileSize - kSector;
  if (file->Read(footerAt, footer, kSector) != kSector || !IsFooter(footer)) {
    // The fields used below end at byte 64, so the missing last byte does not matter.
    footerAt = fileSize - (kSector - 1);
    if (file->Read(footerAt, footer, kSector - 1) != kSector - 1 || !IsFooter(footer)) return nullptr;
  }
  const uint32_t type = Be32(footer + 60);
  const uint64_t size = Be64(footer + 48);
  // The smaller size wins, so the disk never reaches into the footer, whatever size that claims.
  if (type == kFixed) {
    // The disk is everything before the footer.
    return std::make_unique<FixedVhd>(std::move(file), std::min(size, footerAt));
  }
  if (type == kDifferencing) {
    *why = u"a differencing VHD needs its parent disk, which this engine does not read";
    return nullptr;
  }
  if (type != kDynamic) {
    *why = u"the VHD's disk type is unknown";
    return nullptr;
  }
  uint8_t header[1024];
  const uint64_t headerAt = Be64(footer + 16);
  if (headerAt > fileSize || file->Read(headerAt, header, sizeof header) != sizeof header ||
      std::memcmp(header, "cxsparse", 8) != 0) {
    *why = u"the dynamic VHD's header cannot be read";
    return nullptr;
  }
  const uint64_t tableAt = Be64(header + 16);
  const uint32_t entries = Be32(header + 28);
  const uint32_t blockSize = Be32(header + 32);
  // The limits come before the table is allocated, holding it to 64 MiB. The entries must also
  // cover the whole disk: 10 MiB in 2 MiB blocks needs 5, and 4 are refused. The product is taken
  // in 64 bits so that it cannot wrap.
  if (blockSize < kMinBlock || blockSize > kMaxBlock || (blockSize & (blockSize - 1)) != 0 || entries > kMaxBlocks ||
      uint64_t{entries} * blockSize < size || tableAt > fileSize) {
    *why = u"the dynamic VHD's header holds impossible sizes";
    return nullptr;
  }
  std::vector<uint8_t> raw(size_t{entries} * 4);
  if (file->Read(tableAt, raw.data(), raw.size()) != raw.size()) {
    *why = u"the dynamic VHD's block table cannot be read";
    return nullptr;
  }
  std::vector<uint32_t> table(entries);
  for (uint32_t i = 0; i < entries; ++i) table[i] = Be32(raw.data() + size_t{i} * 4);
  return std::make_unique<DynamicVhd>(std::move(file), size, blockSize, std::move(table));
}

}  // namespace salvor::portable
