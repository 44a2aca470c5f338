// RAR 5: after the signature, blocks each with the CRC-32 of its header, a header size
// and type, flags, and a data area its header gives the size of; the archive ends with
// its end-of-archive block. Every header's CRC must hold; an archive whose headers are
// encrypted cannot be walked and is not carved.
#include <vector>

#include "carvers.h"
#include "shared/crc32.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxRar = uint64_t{16} << 30;
constexpr uint64_t kMaxHeader = uint64_t{2} << 20;  // the format's own bound
constexpr int kMaxBlocks = 1 << 20;
constexpr uint64_t kSignature = 8;

enum BlockType : uint64_t { kMain = 1, kFile = 2, kEncryption = 4, kEnd = 5 };
enum HeaderFlag : uint64_t { kHasExtra = 0x0001, kHasData = 0x0002 };
constexpr uint64_t kUnixTime = 0x0002;  // a file header's flag: its mtime field is there

// Reads the numbers of one header, each bounded by the header's end.
class HeaderReader {
 public:
  HeaderReader(const uint8_t* bytes, size_t size) : at_(bytes), end_(bytes + size) {}
  // A variable-length number: seven bits a byte, low first, at most ten bytes.
  std::optional<uint64_t> Vint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 70 && at_ < end_; shift += 7) {
      const uint8_t b = *at_++;
      value |= uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return value;
    }
    return std::nullopt;
  }
  std::optional<uint32_t> U32() {
    if (end_ - at_ < 4) return std::nullopt;
    const uint32_t v = uint32_t{at_[0]} | uint32_t{at_[1]} << 8 | uint32_t{at_[2]} << 16 | uint32_t{at_[3]} << 24;
    at_ += 4;
    return v;
  }
  bool Skip(uint64_t n) {
    if (n > static_cast<uint64_t>(end_ - at_)) return false;
    at_ += n;
    return true;
  }
  size_t left() const { return static_cast<size_t>(end_ - at_); }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
};

// A Windows FILETIME (100 ns since 1601) in seconds since 1970.
int64_t FromFileTime(uint64_t ticks) { return static_cast<int64_t>(ticks / 10000000) - 11644473600; }

// The modification time of a file header's fields from its file flags on, or 0: the Unix
// time field, else the extra area's time record.
int64_t FileModified(HeaderReader fields, uint64_t extraSize) {
  const auto fileFlags = fields.Vint();
  if (!fileFlags || !fields.Vint() || !fields.Vint()) return 0;  // unpacked size, attributes
  if (*fileFlags & kUnixTime) {
    const auto mtime = fields.U32();
    if (mtime) return *mtime;
  }
  // The extra area is the header's last extraSize bytes.
  if (extraSize > fields.left()) return 0;
  HeaderReader extra = fields;
  extra.Skip(fields.left() - extraSize);
  while (extra.left() > 0) {
    const auto size = extra.Vint();
    if (!size || *size > extra.left()) return 0;
    HeaderReader record = extra;
    extra.Skip(*size);
    const auto type = record.Vint();
    const auto flags = record.Vint();
    if (!type || !flags || *type != 3 || !(*flags & 0x0002)) continue;  // a time record with its mtime
    if (*flags & 0x0001) {
      const auto unixTime = record.U32();
      return unixTime ? *unixTime : 0;
    }
    const auto low = record.U32(), high = record.U32();
    return low && high ? FromFileTime(uint64_t{*high} << 32 | *low) : 0;
  }
  return 0;
}

}  // namespace

std::optional<CarvedFile> CarveRar5(CarveInput& in) {
  CarvedFile file;
  file.extension = "rar";
  bool sawFile = false;
  std::vector<uint8_t> header;
  uint64_t pos = kSignature;
  for (int block = 0; block < kMaxBlocks; ++block) {
    // The CRC, then the header's size (at most three bytes for 2 MiB), then that many bytes.
    uint8_t head[7];
    if (!in.Read(pos, head, sizeof head)) return std::nullopt;
    HeaderReader sizeField(head + 4, 3);
    const auto size = sizeField.Vint();
    if (!size || *size == 0 || *size > kMaxHeader) return std::nullopt;
    const size_t sizeBytes = 3 - sizeField.left();
    header.resize(sizeBytes + *size);
    if (!in.Read(pos + 4, header.data(), header.size())) return std::nullopt;
    const uint32_t crc = uint32_t{head[0]} | uint32_t{head[1]} << 8 | uint32_t{head[2]} << 16 | uint32_t{head[3]} << 24;
    if (engine::Crc32(header.data(), header.size()) != crc) return std::nullopt;

    HeaderReader fields(header.data() + sizeBytes, *size);
    const auto type = fields.Vint(), flags = fields.Vint();
    if (!type || !flags) return std::nullopt;
    uint64_t extraSize = 0, dataSize = 0;
    if (*flags & kHasExtra) {
      const auto v = fields.Vint();
      if (!v) return std::nullopt;
      extraSize = *v;
    }
    if (*flags & kHasData) {
      const auto v = fields.Vint();
      if (!v) return std::nullopt;
      dataSize = *v;
    }
    if (extraSize > fields.left()) return std::nullopt;
    if (block == 0 && *type != kMain) return std::nullopt;  // an encrypted archive starts otherwise
    if (*type == kEncryption || (block > 0 && *type == kMain)) return std::nullopt;
    if (*type == kFile && !sawFile) {
      sawFile = true;
      file.modified = FileModified(fields, extraSize);
    }
    const uint64_t end = pos + 4 + header.size();
    if (dataSize > kMaxRar || end + dataSize > kMaxRar) return std::nullopt;
    pos = end + dataSize;
    if (!in.Within(pos)) return std::nullopt;
    if (*type == kEnd) {
      file.length = pos;
      return file;
    }
  }
  return std::nullopt;
}

}  // namespace salvor::carve
