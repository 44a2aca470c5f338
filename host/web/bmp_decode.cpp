// BMP read here: the format is a header, a palette and rows of pixels, and every field
// of it is checked against the file before it is used. Uncompressed pictures of 1, 4, 8,
// 16, 24 and 32 bits a pixel (with or without colour masks); run-length compressed ones
// are refused in words. Rows whose bytes lie past the end of a cut file show white.
#include <array>
#include <bit>

#include "picture_decode.h"

namespace salvor::web {
namespace {

constexpr uint32_t kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  // Written as a subtraction so that a huge offset from the file cannot wrap at + length round to
  // a small number.
  bool Has(uint64_t at, uint64_t length) const { return at <= bytes_.size() && length <= bytes_.size() - at; }
  uint32_t U16(uint64_t at) const { return Has(at, 2) ? bytes_[at] | bytes_[at + 1] << 8 : 0; }
  // Little-endian. A field that runs past the end reads as 0 rather than failing, so a caller that
  // must tell the two apart asks Has first.
  uint32_t U32(uint64_t at) const { return Has(at, 4) ? U16(at) | U16(at + 2) << 16 : 0; }
  // Unchecked: ask Has for the bytes wanted before reading through the pointer.
  const uint8_t* At(uint64_t at) const { return bytes_.data() + at; }

 private:
  const std::vector<uint8_t>& bytes_;
};

// One colour of a masked pixel, widened to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t largest = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    largest = m >> shift;
  }
  uint8_t Of(uint32_t pixel) const {
    // Scales 0..largest to 0..255, rounding down: mask 0x7C00 gives shift 10 and largest 31, so a
    // channel value of 16 becomes 16 * 255 / 31 = 131. The product is taken in 64 bits because a
    // wide mask would overflow 32. A zero mask gives 0.
    return largest == 0 ? 0 : static_cast<uint8_t>(uint64_t{(pixel & mask) >> shift} * 255 / largest);
  }
};

struct Layout {
  int64_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bits = 0, compression = 0;
  uint64_t pixels = 0, stride = 0;
  std::array<uint32_t, 3> masks{};
  std::vector<std::array<uint8_t, 3>> palette;
};

std::string ReadLayout(const Reader& in, Layout& l) {
  if (!in.Has(0, 26)) return "the picture cannot be read: the BMP header is cut short";
  l.pixels = in.U32(10);
  const uint32_t header = in.U32(14);
  uint64_t paletteAt = 14 + uint64_t{header};
  unsigned paletteEntry = 4;
  uint32_t colours = 0;
  // The 12-byte header has unsigned 16-bit sizes and 3-byte palette entries; the 26 bytes checked
  // above cover it exactly.
  if (header == 12) {
    l.width = in.U16(18);
    l.height = in.U16(20);
    l.bits = in.U16(24);
    paletteEntry = 3;
  } else if (header >= 40 && header <= 255 && in.Has(14, header)) {
    l.width = static_cast<int32_t>(in.U32(18));
    l.height = static_cast<int32_t>(in.U32(22));
    l.bits = in.U16(28);
    l.compression = in.U32(30);
    colours = in.U32(46);
    if (l.compression == kBitfields || l.compression == kAlphaBitfields) {
      // The masks follow a 40-byte header, or are its own fields in the later ones.
      if (!in.Has(54, 12)) return "the picture cannot be read: the BMP's colour masks are cut short";
      l.masks = {in.U32(54), in.U32(58), in.U32(62)};
      // With a 40-byte header the masks lie between header and palette, so the palette moves from
      // 54 to 66, or to 70 with an alpha mask. Longer headers already count the masks in their
      // size.
      if (header == 40) paletteAt += l.compression == kAlphaBitfields ? 16 : 12;
    }
  } else {
    return "the picture cannot be read: a BMP header of " + std::to_string(header) + " bytes";
  }
  if (l.compression != kRgb && l.compression != kBitfields && l.compression != kAlphaBitfields)
    return "salvor does not decode compressed BMP pictures";
  // The height is held in 64 bits, so even the lowest 32-bit value can be negated.
  if (l.height < 0) l.topDown = true, l.height = -l.height;
  if (l.width <= 0 || l.height == 0) return "it says it has no pixels";
  if (std::string refusal = PixelRefusal(static_cast<uint64_t>(l.width), static_cast<uint64_t>(l.height)); !refusal.empty())
    return refusal;
  switch (l.bits) {
    case 1: case 4: case 8: {
      const uint32_t most = 1u << l.bits;
      const uint32_t count = colours == 0 || colours > most ? most : colours;
      // A palette cut short by the end of the file keeps the entries it has; RowToRgb shows an
      // index beyond them as black.
      for (uint32_t i = 0; i < count && in.Has(paletteAt + uint64_t{i} * paletteEntry, 3); ++i) {
        const uint8_t* bgr = in.At(paletteAt + uint64_t{i} * paletteEntry);
        l.palette.push_back({bgr[2], bgr[1], bgr[0]});
      }
      if (l.palette.empty()) return "the picture cannot be read: the BMP's palette is missing";
      break;
    }
    case 16:
      if (l.compression == kRgb) l.masks = {0x7C00, 0x03E0, 0x001F};
      break;
    case 24: break;
    case 32:
      if (l.compression == kRgb) l.masks = {0xFF0000, 0x00FF00, 0x0000FF};
      break;
    default: return "the picture cannot be read: a BMP of " + std::to_string(l.bits) + " bits a pixel";
  }
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4
  // = 12 bytes.
  l.stride = (static_cast<uint64_t>(l.width) * l.bits + 31) / 32 * 4;
  return {};
}

void RowToRgb(const Layout& l, const uint8_t* row, uint8_t* rgb) {
  const Channel red(l.masks[0]), green(l.masks[1]), blue(l.masks[2]);
  const auto width = static_cast<uint32_t>(l.width);
  for (uint32_t x = 0; x < width; ++x) {
    uint8_t* to = rgb + size_t{x} * 3;
    if (l.bits <= 8) {
      const unsigned perByte = 8 / l.bits, at = x % perByte;
      // The leftmost pixel sits in the highest bits. With 4 bits a pixel, x = 3 gives byte 1 and
      // at = 1, so the shift is 8 - 4 * 2 = 0 and the low nibble is taken.
      const unsigned index = (row[x / perByte] >> (8 - l.bits * (at + 1))) & ((1u << l.bits) - 1);
      const std::array<uint8_t, 3> c = index < l.palette.size() ? l.palette[index] : std::array<uint8_t, 3>{0, 0, 0};
      to[0] = c[0], to[1] = c[1], to[2] = c[2];
    } else if (l.bits == 24) {
      to[0] = row[x * 3 + 2], to[1] = row[x * 3 + 1], to[2] = row[x * 3];
    } else {
      const uint8_t* p = row + size_t{x} * (l.bits / 8);
      const uint32_t pixel = l.bits == 16 ? uint32_t{p[0]} | p[1] << 8 : uint32_t{p[0]} | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
      to[0] = red.Of(pixel), to[1] = green.Of(pixel), to[2] = blue.Of(pixel);
    }
  }
}

}  // namespace

bool DecodeBmp(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out) {
  const Reader in(bytes);
  Layout l;
  if (out.why = ReadLayout(in, l); !out.why.empty()) return false;
  const auto width = static_cast<uint32_t>(l.width), height = static_cast<uint32_t>(l.height);
  out.Start(width, height, side);
  std::vector<uint8_t> white(size_t{width} * 3, 255);
  uint32_t read = 0;
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are stored from the bottom up unless the height is negative.
    const uint64_t stored = l.topDown ? y : height - 1 - y;
    const uint64_t at = l.pixels + stored * l.stride;
    // A row counts only when its whole stride is in the file, padding included. A missing one
    // still feeds a white row, so the scaler gets exactly height rows, in order from the top,
    // whichever of them are lost.
    if (!in.Has(at, l.stride)) {
      out.scaler->AddRow(white.data());
      continue;
    }
    RowToRgb(l, in.At(at), out.rgb.data());
    out.scaler->AddRow(out.rgb.data());
    ++read;
  }
  if (read == 0) return out.why = "the picture cannot be read: the BMP holds no row of its pixels", false;
  // Set when at least one row was read and at least one was filled in white.
  out.partial = read < height;
  return true;
}

}  // namespace salvor::web
