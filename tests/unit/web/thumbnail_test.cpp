// Thumbnails of untrusted picture bytes: the right size and colours from real JPEG and PNG
// data, what can be read of a damaged picture, and refusals in words (never a crash, never
// a huge allocation) for pictures that claim too many pixels or are no picture at all.
#include "thumbnail.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace salvor::web {
namespace {

using Bytes = std::vector<uint8_t>;
using Pixel = std::array<uint8_t, 3>;

// Highest byte first, as PNG stores its numbers: 40000 becomes 00 00 9c 40.
void Put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG chunk is length, kind, data and checksum. The length counts the data alone, while the
// checksum covers the kind and the data, so both are joined in `typed` first.
void Chunk(Bytes& out, const char* kind, const Bytes& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  Bytes typed(kind, kind + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  Put32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// An RGBA PNG of width x height whose pixels `paint` gives; `declared` replaces the size
// its header says.
template <typename Paint>
Bytes Png(uint32_t width, uint32_t height, Paint paint, std::pair<uint32_t, uint32_t> declared = {0, 0}) {
  Bytes rows;
  for (uint32_t y = 0; y < height; ++y) {
    // Each PNG row starts with its filter type; 0 means the bytes follow unchanged.
    rows.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      const std::array<uint8_t, 4> p = paint(x, y);
      rows.insert(rows.end(), p.begin(), p.end());
    }
  }
  // `packed` goes in as the room there is and comes back as the length used, so the buffer is cut
  // to it after compress().
  uLongf packed = compressBound(static_cast<uLong>(rows.size()));
  Bytes idat(packed);
  compress(idat.data(), &packed, rows.data(), static_cast<uLong>(rows.size()));
  idat.resize(packed);
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  // Only the header takes the declared size; the rows stay width x height. A 4x4 picture can so
  // claim 40000x40000 in a few bytes. A zero in `declared` keeps the real number.
  Put32(header, declared.first ? declared.first : width);
  Put32(header, declared.second ? declared.second : height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", idat);
  Chunk(png, "IEND", {});
  return png;
}

template <typename Paint>
Bytes Jpeg(uint32_t width, uint32_t height, Paint paint) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer itself and may replace it as it grows. `buffer` and `size` are
  // final only after jpeg_finish_compress, and the caller must free the buffer.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that has to be set before, and the quality
  // after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  Bytes row(size_t{width} * 3);
  while (info.next_scanline < height) {
    for (uint32_t x = 0; x < width; ++x) {
      // `next_scanline` is moved on by jpeg_write_scanlines, which makes it both the loop's
      // counter and the row to paint.
      const Pixel p = paint(x, info.next_scanline);
      std::memcpy(&row[x * 3], p.data(), 3);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

// The thumbnail's pixel at (x, y), decoded again.
Pixel PixelOf(const Bytes& jpeg, uint32_t x, uint32_t y) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // The output colours can be chosen only between reading the header, which sets a default, and
  // starting to decompress, which also settles `output_width`.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  Bytes row(size_t{info.output_width} * 3);
  Pixel found{};
  while (info.output_scanline < info.output_height) {
    const uint32_t at = info.output_scanline;
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&info, &r, 1);
    // The loop reads on after the wanted row, because jpeg_finish_decompress takes it as an error
    // when rows are left. A `y` past the last row gives black.
    if (at == y) std::memcpy(found.data(), &row[x * 3], 3);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return found;
}

// JPEG is lossy, so a channel may be off by 12. That is far less than the 210 between red and blue
// in the halves.
void ExpectNear(const Pixel& got, const Pixel& want, const char* what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 12) << what << " channel " << c;
}

// Left half red, right half blue: a swapped channel or a mirrored row shows.
Pixel Halves(uint32_t x, uint32_t width) { return x < width / 2 ? Pixel{230, 20, 20} : Pixel{20, 20, 230}; }

// The longer side becomes 160 and the other follows, rounded down: 300x200 gives 200 * 160 / 300 =
// 106. The 64x48 picture is not enlarged.
TEST(Thumbnail, FromRealPicturesAtTheirProportions) {
  const struct {
    const char* what;
    Bytes bytes;
    uint32_t width, height;
  } cases[] = {
      {"a landscape JPEG", Jpeg(1600, 1200, [](uint32_t x, uint32_t) { return Halves(x, 1600); }), 160, 120},
      {"a portrait JPEG", Jpeg(900, 1600, [](uint32_t x, uint32_t) { return Halves(x, 900); }), 90, 160},
      {"a JPEG smaller than a thumbnail", Jpeg(64, 48, [](uint32_t x, uint32_t) { return Halves(x, 64); }), 64, 48},
      {"a PNG", Png(300, 200, [](uint32_t x, uint32_t) {
         const Pixel p = Halves(x, 300);
         return std::array<uint8_t, 4>{p[0], p[1], p[2], 255};
       }), 160, 106},
  };
  for (const auto& c : cases) {
    const Thumbnail t = MakeThumbnail(c.bytes);
    ASSERT_TRUE(t.why.empty()) << c.what << ": " << t.why;
    EXPECT_EQ(t.width, c.width) << c.what;
    EXPECT_EQ(t.height, c.height) << c.what;
    EXPECT_FALSE(t.partial) << c.what;
    // Sampled at a quarter and three quarters of the width, well away from the edge between the
    // colours, where scaling and JPEG blur them.
    ExpectNear(PixelOf(t.jpeg, t.width / 4, t.height / 2), {230, 20, 20}, c.what);
    ExpectNear(PixelOf(t.jpeg, t.width * 3 / 4, t.height / 2), {20, 20, 230}, c.what);
  }
}

TEST(Thumbnail, TransparencyShowsOverWhite) {
  // The clear pixels are black underneath, so a decoder that merely dropped the alpha would give
  // black here.
  const Thumbnail t = MakeThumbnail(Png(40, 40, [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{0, 0, 0, 0}; }));
  ASSERT_TRUE(t.why.empty()) << t.why;
  ExpectNear(PixelOf(t.jpeg, 20, 20), {255, 255, 255}, "a transparent PNG");
}

TEST(Thumbnail, WhatCanBeReadOfACutPicture) {
  // Noise compresses badly: cutting the file cuts the picture's rows.
  uint32_t seed = 7;
  // The generator starts from a fixed seed, so the picture, and the place where it is cut, are the
  // same in each run.
  const auto noise = [&seed](uint32_t, uint32_t) {
    seed = seed * 1103515245 + 12345;
    return std::array<uint8_t, 4>{static_cast<uint8_t>(seed >> 16), static_cast<uint8_t>(seed >> 8), 80, 255};
  };
  Bytes png = Png(400, 300, noise);
  png.resize(png.size() / 2);
  // The casts keep the low 8 bits, so the colours run up and start over every 256 pixels.
  Bytes jpeg = Jpeg(800, 600, [](uint32_t x, uint32_t y) { return Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 90}; });
  jpeg.resize(jpeg.size() / 2);
  for (const auto& [what, bytes] : {std::pair{"a PNG cut in half", png}, std::pair{"a JPEG cut in half", jpeg}}) {
    const Thumbnail t = MakeThumbnail(bytes);
    EXPECT_TRUE(t.why.empty()) << what << ": " << t.why;
    EXPECT_TRUE(t.partial) << what;
    EXPECT_FALSE(t.jpeg.empty()) << what;
  }
}

TEST(Thumbnail, RefusedInWords) {
  // A small JPEG whose frame header claims 60000 x 60000 pixels.
  Bytes bigJpeg = Jpeg(16, 16, [](uint32_t, uint32_t) { return Pixel{1, 2, 3}; });
  // Starts after the two bytes of the start marker and looks for ff c0, the baseline frame header.
  // After the marker come two bytes of length and one of precision, so the height is at i + 5 and
  // the width at i + 7. The bytes ea 60 are 60000.
  for (size_t i = 2; i + 8 < bigJpeg.size(); ++i)
    if (bigJpeg[i] == 0xff && bigJpeg[i + 1] == 0xc0) {
      bigJpeg[i + 5] = 0xea, bigJpeg[i + 6] = 0x60, bigJpeg[i + 7] = 0xea, bigJpeg[i + 8] = 0x60;
      break;
    }
  const auto opaque = [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{9, 9, 9, 255}; };
  // The PNG of 100000x2 has only 200,000 pixels, so it is not the pixel count that refuses it, and
  // its words differ from those of the rows above.
  const struct {
    const char* what;
    Bytes bytes;
    const char* words;
  } cases[] = {
      {"a JPEG that claims 3.6 billion pixels", bigJpeg, "60000x60000 pixels, more than salvor decodes"},
      {"a PNG that claims 1.6 billion pixels", Png(4, 4, opaque, {40000, 40000}), "40000x40000 pixels, more than salvor decodes"},
      {"a PNG past the decoder's own limits", Png(4, 4, opaque, {100000, 2}), "cannot be read"},
      {"JPEG's marker and nothing else", Bytes{0xff, 0xd8, 0xff, 0xe0, 0, 0, 0}, "cannot be read"},
      {"a GIF's header and nothing else", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "cannot be read"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a JPEG, PNG, GIF, BMP, WebP or TIFF picture"},
      {"nothing", Bytes{}, "not a JPEG, PNG, GIF, BMP, WebP or TIFF picture"},
  };
  for (const auto& c : cases) {
    const Thumbnail t = MakeThumbnail(c.bytes);
    EXPECT_TRUE(t.jpeg.empty()) << c.what;
    EXPECT_NE(t.why.find(c.words), std::string::npos) << c.what << ": " << t.why;
  }
}

// The pictures make_pictures.py made: 64x32, the left half red and the right half blue.
Bytes Picture(const char* name) {
  std::ifstream in(std::string(SALVOR_TEST_PICTURES) + "/" + name, std::ios::binary);
  // EXPECT and not ASSERT, which can only stand in a function returning void. A missing file so
  // gives empty bytes, and the test goes on to fail on them too.
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(Thumbnail, EveryFormatRightWayRound) {
  const char* const pictures[] = {"halves.gif", "halves.bmp", "halves-palette.bmp", "halves.webp", "halves.tif",
                                  // The first frame only: the second is all green.
                                  "animated.gif", "animated.webp",
                                  // Stored turned a quarter, EXIF saying which way back.
                                  "sideways.jpg", "sideways-left.jpg", "sideways.webp", "turned-5.tif", "turned-6.tif", "turned-7.tif",
                                  "turned-8.tif"};
  for (const char* name : pictures) {
    // Once at the usual side, where a 64x32 picture keeps its size, and once at 16, where it
    // shrinks to 16x8. The turned pictures must meet the same numbers, so their width and height
    // have to be swapped along with the pixels.
    for (const uint32_t side : {kThumbnailSide, 16u}) {
      const Thumbnail t = MakeThumbnail(Picture(name), side);
      ASSERT_TRUE(t.why.empty()) << name << ": " << t.why;
      EXPECT_FALSE(t.partial) << name;
      EXPECT_EQ(t.width, std::min(64u, side)) << name;
      EXPECT_EQ(t.height, std::min(32u, side / 2)) << name;
      ExpectNear(PixelOf(t.jpeg, t.width / 4, t.height / 2), {230, 20, 20}, name);
      ExpectNear(PixelOf(t.jpeg, t.width * 3 / 4, t.height / 2), {20, 20, 230}, name);
    }
  }
}

TEST(Thumbnail, OtherFormatsCutShortOrClaimingTooMuch) {
  // Cut in half, the top of the picture is there (a BMP stores its rows bottom up: its
  // top half is what is lost, and shows white).
  for (const char* name : {"cut.gif", "cut.bmp"}) {
    const Thumbnail t = MakeThumbnail(Picture(name));
    ASSERT_TRUE(t.why.empty()) << name << ": " << t.why;
    EXPECT_TRUE(t.partial) << name;
    EXPECT_EQ(t.height, 160u) << name;
    const bool bottomUp = std::string(name) == "cut.bmp";
    // Rows 10 and 150 lie near the top and the bottom of the 160. The lost part must be white, not
    // black or leftover memory.
    ExpectNear(PixelOf(t.jpeg, t.width / 4, bottomUp ? 150 : 10), {230, 20, 20}, name);
    ExpectNear(PixelOf(t.jpeg, t.width / 4, bottomUp ? 10 : 150), {255, 255, 255}, name);
  }
  // An interlaced GIF cut in its last pass: its earlier passes drew the whole picture.
  const Thumbnail interlaced = MakeThumbnail(Picture("cut-interlaced.gif"));
  ASSERT_TRUE(interlaced.why.empty()) << interlaced.why;
  EXPECT_TRUE(interlaced.partial);
  // Row 150 is near the bottom: it has colour only if the rows of the earlier passes are spread
  // over the full height.
  ExpectNear(PixelOf(interlaced.jpeg, interlaced.width / 4, 150), {230, 20, 20}, "cut-interlaced.gif");
  ExpectNear(PixelOf(interlaced.jpeg, interlaced.width * 3 / 4, 150), {20, 20, 230}, "cut-interlaced.gif");
  // Unlike the cut GIF and BMP, the cut WebP gives no partial picture but a refusal.
  const struct {
    const char* name;
    const char* words;
  } refused[] = {
      {"huge.bmp", "40000x40000 pixels, more than salvor decodes"},
      {"huge.gif", "40000x40000 pixels, more than salvor decodes"},
      {"huge.tif", "40000x40000 pixels, more than salvor decodes"},
      {"cut.webp", "cannot be read"},
  };
  for (const auto& c : refused) {
    const Thumbnail t = MakeThumbnail(Picture(c.name));
    EXPECT_TRUE(t.jpeg.empty()) << c.name;
    EXPECT_NE(t.why.find(c.words), std::string::npos) << c.name << ": " << t.why;
  }
}

// Damage anywhere: every cut of every picture, and bytes flipped through each, give either
// a picture or words (the sanitizer builds catch a read out of bounds on the way).
TEST(Thumbnail, EveryCutAndFlipGivesAPictureOrWords) {
  for (const char* name : {"halves.gif", "halves-palette.bmp", "halves.webp", "halves.tif", "animated.gif", "animated.webp",
                           "sideways.jpg"}) {
    const Bytes whole = Picture(name);
    // About 97 cuts at most for a picture, whatever its size: 1000 bytes give a step of 1 + 10 =
    // 11 and 91 cuts. Below 97 bytes the step is 1.
    for (size_t cut = 0; cut < whole.size(); cut += 1 + whole.size() / 97) {
      Bytes damaged(whole.begin(), whole.begin() + static_cast<long>(cut));
      const Thumbnail t = MakeThumbnail(damaged);
      // Compares two truths: exactly one of the picture and the words may be empty. Both filled
      // would fail as well as both empty.
      EXPECT_NE(t.jpeg.empty(), t.why.empty()) << name << " cut at " << cut;
      if (cut > 0) {
        damaged = whole;
        // Changes every 29th byte from `at` to the end. The XOR value is not zero, so each byte
        // touched does differ, and those before the cut stay whole.
        for (size_t at = cut; at < damaged.size(); at += 29) damaged[at] ^= 0x5a;
        const Thumbnail f = MakeThumbnail(damaged);
        EXPECT_NE(f.jpeg.empty(), f.why.empty()) << name << " flipped from " << cut;
      }
    }
  }
}

TEST(Thumbnail, BmpFieldsOutOfBoundsAreRefused) {
  const Bytes good = Picture("halves.bmp");
  // Gives a copy of the good picture with bytes replaced from offset `at`, so each row breaks one
  // field alone. at() throws if the offset lies past the picture.
  const auto with = [&good](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    for (const uint8_t v : bytes) b.at(at++) = v;
    return b;
  };
  // BMP numbers are stored lowest byte first: ff ff ff 7f is 2147483647, and four ff bytes are -1
  // in the signed width. The offsets are those of the pixel start (10), header size (14), width
  // (18), bits a pixel (28) and compression (30). The file header takes 14 bytes, so 20 bytes end
  // inside the header after it.
  const struct {
    const char* what;
    Bytes bytes;
    const char* words;
  } cases[] = {
      {"a header size past the file", with(14, {0xff, 0xff, 0xff, 0x7f}), "a BMP header of"},
      {"pixels said to start past the file", with(10, {0xff, 0xff, 0xff, 0x7f}), "holds no row"},
      {"a negative width", with(18, {0xff, 0xff, 0xff, 0xff}), "no pixels"},
      {"run-length compression", with(30, {1, 0, 0, 0}), "compressed BMP"},
      {"7 bits a pixel", with(28, {7, 0}), "7 bits a pixel"},
      {"only its file header", Bytes(good.begin(), good.begin() + 20), "cut short"},
  };
  for (const auto& c : cases) {
    const Thumbnail t = MakeThumbnail(c.bytes);
    EXPECT_TRUE(t.jpeg.empty()) << c.what;
    EXPECT_NE(t.why.find(c.words), std::string::npos) << c.what << ": " << t.why;
  }
}

}  // namespace
}  // namespace salvor::web
