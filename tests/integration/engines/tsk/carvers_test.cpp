// The carvers on the samples of tools/make_carve_samples.py: each finds its file's true
// end in front of unrelated bytes, refuses a cut file, and stays within bounds on
// hostile structures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <unistd.h>

#include "carve/carvers.h"
#include "carve/exif_date.h"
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

// A case's name from its sample's: the extension, or the whole name where one format has
// two samples ("sample_v4.rar" is "sample_v4_rar").
std::string CaseName(std::string file) {
  if (file.rfind("sample.", 0) == 0) return file.substr(7);
  std::replace(file.begin(), file.end(), '.', '_');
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
                      SampleCase{"sample.mp3", "mp3"}, SampleCase{"sample.heic", "heic"},
                      SampleCase{"sample.avif", "avif"}, SampleCase{"sample.3gp", "3gp"}, SampleCase{"sample.cr3", "cr3"},
                      SampleCase{"sample.m4a", "m4a"}, SampleCase{"sample.mkv", "mkv"},
                      SampleCase{"sample.webm", "webm"}, SampleCase{"sample.ogg", "ogg"},
                      SampleCase{"sample.opus", "opus"}, SampleCase{"sample.flac", "flac"}, SampleCase{"sample.7z", "7z"},
                      SampleCase{"sample.gz", "gz"}, SampleCase{"sample.xz", "xz"},
                      SampleCase{"sample.bz2", "bz2"}, SampleCase{"sample.webp", "webp"},
                      SampleCase{"sample.ico", "ico"}, SampleCase{"sample.psd", "psd"},
                      SampleCase{"sample.tif", "tif"}, SampleCase{"sample.dng", "dng"},
                      SampleCase{"sample.cr2", "cr2"}, SampleCase{"sample.nef", "nef"},
                      SampleCase{"sample.arw", "arw"}, SampleCase{"sample.orf", "orf"},
                      SampleCase{"sample.rw2", "rw2"}, SampleCase{"sample.pef", "pef"},
                      SampleCase{"sample.raf", "raf"}, SampleCase{"sample.doc", "doc"},
                      SampleCase{"sample.xls", "xls"}, SampleCase{"sample.ppt", "ppt"},
                      SampleCase{"sample.msg", "msg"}, SampleCase{"sample.rtf", "rtf"},
                      SampleCase{"sample.rar", "rar"}, SampleCase{"sample_v4.rar", "rar"}),
    [](const auto& info) { return CaseName(info.param.name); });

// What a carver cuts out of a sample followed by unrelated bytes is checked by the
// format's own tool, not by this code: the bytes carved are a file that tool accepts.
struct ToolCase {
  const char* name;
  const char* check;  // the command, the file's path after it
};

class CarvedFileCheck : public ::testing::TestWithParam<ToolCase> {};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TEST_P(CarvedFileCheck, TheFormatsOwnToolAcceptsIt) {
  const std::vector<uint8_t> data = WithTrailingJunk(Sample(GetParam().name));
  const std::optional<CarvedFile> carved = Carve(data);
  ASSERT_TRUE(carved) << GetParam().name;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("salvor carved check " + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / ("carved." + carved->extension);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(carved->length));
  }
  const std::string command = std::string(GetParam().check) + " " + Quoted(path.string()) + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::filesystem::remove_all(dir);
}

// Decodes every frame, stopping at the first error.
// exiftool names the type of a camera's raw file by the marks its maker leaves.
#define SALVOR_EXIFTOOL_TYPE(type) "sh -c 'test \"$(exiftool -s3 -FileType \"$1\")\" = " type "' check"

constexpr const char* kDecodeAll = "sh -c 'ffmpeg -nostdin -v error -xerror -i \"$1\" -f null -' check";
// exiftool knows no Outlook message: olefile reads its streams, a message's among them.
constexpr const char* kOleMessage =
    "/usr/bin/python3 -c 'import sys, olefile; o = olefile.OleFileIO(sys.argv[1]); "
    "assert o.exists(\"__properties_version1.0\"); [o.openstream(s).read() for s in o.listdir()]'";
// bsdtar lists the archive and extracts every member, checking each one's CRC.
constexpr const char* kRarRead = "sh -c 'bsdtar -tf \"$1\" && bsdtar -xOf \"$1\" >/dev/null' check";
constexpr const char* kPilLoad = "/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).load()'";

INSTANTIATE_TEST_SUITE_P(
    Formats, CarvedFileCheck,
    ::testing::Values(ToolCase{"sample.cr3", SALVOR_EXIFTOOL_TYPE("CR3")},
                      ToolCase{"sample.dng", SALVOR_EXIFTOOL_TYPE("DNG")}, ToolCase{"sample.cr2", SALVOR_EXIFTOOL_TYPE("CR2")},
                      ToolCase{"sample.nef", SALVOR_EXIFTOOL_TYPE("NEF")}, ToolCase{"sample.arw", SALVOR_EXIFTOOL_TYPE("ARW")},
                      ToolCase{"sample.orf", SALVOR_EXIFTOOL_TYPE("ORF")}, ToolCase{"sample.rw2", SALVOR_EXIFTOOL_TYPE("RW2")},
                      ToolCase{"sample.pef", SALVOR_EXIFTOOL_TYPE("PEF")}, ToolCase{"sample.raf", SALVOR_EXIFTOOL_TYPE("RAF")},
                      ToolCase{"sample.tif", kPilLoad}, ToolCase{"sample.doc", SALVOR_EXIFTOOL_TYPE("DOC")},
                      ToolCase{"sample.xls", SALVOR_EXIFTOOL_TYPE("XLS")}, ToolCase{"sample.ppt", SALVOR_EXIFTOOL_TYPE("PPT")},
                      ToolCase{"sample.msg", kOleMessage}, ToolCase{"sample.rtf", SALVOR_EXIFTOOL_TYPE("RTF")},
                      ToolCase{"sample.heic", "heif-info"}, ToolCase{"sample.avif", "heif-info"},
                      ToolCase{"sample.3gp", kDecodeAll}, ToolCase{"sample.m4a", kDecodeAll},
                      ToolCase{"sample.mkv", kDecodeAll}, ToolCase{"sample.webm", kDecodeAll},
                      ToolCase{"sample.ogg", kDecodeAll}, ToolCase{"sample.opus", kDecodeAll},
                      ToolCase{"sample.flac", "flac -s -t"}, ToolCase{"sample.7z", "7z t"}, ToolCase{"sample.gz", "gzip -t"}, ToolCase{"sample.xz", "xz -t"},
                      ToolCase{"sample.bz2", "bzip2 -t"}, ToolCase{"sample.webp", kPilLoad},
                      ToolCase{"sample.ico", kPilLoad}, ToolCase{"sample.psd", kPilLoad},
                      ToolCase{"sample.rar", kRarRead}, ToolCase{"sample_v4.rar", kRarRead}),
    [](const auto& info) { return CaseName(info.param.name); });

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

// Damaged copies of the tools' samples: a CRC that fails, a length past the end, images
// that overlap. Each is refused, reading little.
TEST(CarveHostile, DamagedStructuresOfTheNewerFormatsAreRefused) {
  struct Case {
    const char* name;
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const auto put32le = [](std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  const Case cases[] = {
      {"sample.7z", "next header 1 TiB on, under a good start CRC",
       [&](std::vector<uint8_t>& d) {
         d[12 + 5] = 1;
         put32le(d, 8, static_cast<uint32_t>(crc32(0, d.data() + 12, 20)));
       }},
      {"sample.7z", "header CRC", [](std::vector<uint8_t>& d) { d[28] ^= 1; }},
      {"sample.rar", "the main header's flags", [](std::vector<uint8_t>& d) { d[14] ^= 1; }},
      {"sample.rar", "the end block's flags", [](std::vector<uint8_t>& d) { d[d.size() - 1] ^= 1; }},
      {"sample.rar", "the first file header's data size", [](std::vector<uint8_t>& d) {
         // After the signature and the 8-byte main block: CRC, header size, type, flags, extra and data sizes.
         ASSERT_EQ(d[16 + 5], 2);
         d[16 + 8] ^= 1;
       }},
      {"sample_v4.rar", "the archive header's flags", [](std::vector<uint8_t>& d) { d[7 + 3] ^= 1; }},
      {"sample_v4.rar", "the end block's type", [](std::vector<uint8_t>& d) { d[d.size() - 5] ^= 1; }},
      {"sample.gz", "trailer CRC", [](std::vector<uint8_t>& d) { d[d.size() - 8] ^= 1; }},
      {"sample.xz", "a byte of the block", [](std::vector<uint8_t>& d) { d[d.size() / 2] ^= 0x40; }},
      {"sample.bz2", "a byte of the block", [](std::vector<uint8_t>& d) { d[d.size() / 2] ^= 0x40; }},
      {"sample.ogg", "a page's byte", [](std::vector<uint8_t>& d) { d[d.size() / 2] ^= 1; }},
      {"sample.nef", "a strip 2 GiB long",
       [](std::vector<uint8_t>& d) {
         // The big-endian directory after the 64 × 48 strip: StripByteCounts is its eleventh entry.
         const size_t entry = 8 + 64 * 48 + 2 + 12 * 10;
         ASSERT_EQ(d[entry] << 8 | d[entry + 1], 279);
         d[entry + 8] = 0x7F;
       }},
      {"sample.doc", "the directory's chain out of the file",
       [&](std::vector<uint8_t>& d) { put32le(d, 512 + 4, 4000); }},
      {"sample.rtf", "a control byte in the text", [](std::vector<uint8_t>& d) { d[400] = 0x01; }},
      {"sample.rtf", "a \\bin word without its length (its data read as text)",
       [](std::vector<uint8_t>& d) {
         const std::string bin = "\\bin";
         const auto at = std::search(d.begin(), d.end(), bin.begin(), bin.end());
         ASSERT_NE(at, d.end());
         at[4] = 'x';
       }},
      {"sample.flac", "a frame's byte", [](std::vector<uint8_t>& d) { d[d.size() / 2] ^= 1; }},
      {"sample.ico", "second image over the first",
       [&](std::vector<uint8_t>& d) { put32le(d, 6 + 16 + 12, d[6 + 12] | d[6 + 13] << 8 | d[6 + 14] << 16); }},
      {"sample.psd", "a row count past the end", [](std::vector<uint8_t>& d) {
         const size_t counts = d.size() - 3 * 48 * 65 - 3 * 48 * 2;
         d[counts] = 0xFF;
         d[counts + 1] = 0xFF;
       }},
      {"sample.mkv", "the segment's size one byte more",
       [](std::vector<uint8_t>& d) {
         const uint8_t segment[] = {0x18, 0x53, 0x80, 0x67};
         const auto at = std::search(d.begin(), d.end(), std::begin(segment), std::end(segment));
         ASSERT_NE(at, d.end());
         const size_t size = static_cast<size_t>(at - d.begin()) + 4;
         const int bytes = __builtin_clz(d[size]) - 24 + 1;
         ++d[size + bytes - 1];
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = Sample(c.name);
    ASSERT_GT(data.size(), 1000u) << c.name;
    c.damage(data);
    // Nothing after the file: a longer length cannot land on junk that happens to fit.
    uint64_t bytesRead = 0;
    const std::optional<CarvedFile> carved = Carve(data, &bytesRead);
    EXPECT_FALSE(carved) << c.name << ", " << c.what << ": carved " << carved->length << " bytes";
    EXPECT_LE(bytesRead, 8 * data.size() + (1 << 20)) << c.name;
  }
}

// The scan looks at a sector only when its first bytes pass a cheap filter: every
// signature a carver accepts must pass it, whatever its first two bytes.
TEST(CarveSignatures, TheScanFilterPassesEverySignatureAndFewOthers) {
  for (const char* name : {"sample.jpg",  "sample.png", "sample.gif",  "sample.bmp",  "sample.pdf", "sample.zip",
                           "sample.sqlite", "sample.wav", "sample.avi", "sample.mp4", "sample.mov", "sample.mp3",
                           "sample.heic", "sample.mkv", "sample.ogg", "sample.flac", "sample.7z",   "sample.gz",  "sample.xz",
                           "sample.bz2",  "sample.webp", "sample.ico", "sample.psd", "sample.tif", "sample.orf",
                           "sample.rw2", "sample.nef", "sample.raf", "sample.doc", "sample.rtf", "sample.rar", "sample_v4.rar"}) {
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

// An EXIF block whose first directory holds the orientation tag alone, in either byte order.
std::string ExifOrientationBlock(bool bigEndian, uint16_t orientation, uint32_t directoryAt = 8) {
  std::string tiff = bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) tiff += static_cast<char>(value >> (8 * (bigEndian ? bytes - 1 - i : i)));
  };
  put(directoryAt, 4);
  put(1, 2);                                   // one entry
  put(0x0112, 2), put(3, 2), put(1, 4);        // Orientation, SHORT, one
  put(orientation, 2), put(0, 2), put(0, 4);   // its value, padding, no next directory
  return std::string("Exif\0\0", 6) + tiff;
}

TEST(CarveExif, OrientationInEitherByteOrder) {
  const struct {
    const char* what;
    std::string block;
    int orientation;
  } cases[] = {
      {"little-endian, turned right", ExifOrientationBlock(false, 6), 6},
      {"big-endian, turned left", ExifOrientationBlock(true, 8), 8},
      {"a number EXIF does not have", ExifOrientationBlock(true, 9), 1},
      {"a directory past the block", ExifOrientationBlock(false, 6, 4000), 1},
      {"cut inside the entry", ExifOrientationBlock(false, 6).substr(0, 24), 1},
      {"no EXIF header", ExifOrientationBlock(false, 6).substr(6), 1},
  };
  for (const auto& c : cases) {
    MemoryCarveInput in(reinterpret_cast<const uint8_t*>(c.block.data()), c.block.size());
    EXPECT_EQ(ReadExifOrientation(in, 0, c.block.size()), c.orientation) << c.what;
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
  // What ffmpeg and gzip wrote: a movie header's, a Matroska Info's, a gzip member's time.
  const int64_t stamp = CivilSeconds(2022, 5, 6, 7, 8, 9);
  for (const char* name : {"sample.m4a", "sample.3gp", "sample.mkv"}) {
    const auto carved = Carve(Sample(name));
    ASSERT_TRUE(carved) << name;
    EXPECT_EQ(carved->created, stamp) << name;
  }
  const auto gz = Carve(Sample("sample.gz"));
  ASSERT_TRUE(gz);
  EXPECT_EQ(gz->modified, stamp);
  const auto nef = Carve(Sample("sample.nef"));  // a TIFF's DateTime
  ASSERT_TRUE(nef);
  EXPECT_EQ(nef->modified, CivilSeconds(2021, 6, 15, 10, 20, 30));
  const auto rtf = Carve(Sample("sample.rtf"));  // the info group's \creatim and \revtim
  ASSERT_TRUE(rtf);
  EXPECT_EQ(rtf->created, CivilSeconds(2021, 6, 15, 10, 20, 0));
  EXPECT_EQ(rtf->modified, CivilSeconds(2022, 5, 6, 7, 8, 0));
  for (const char* name : {"sample.rar", "sample_v4.rar"}) {  // the first file's time
    const auto rar = Carve(Sample(name));
    ASSERT_TRUE(rar) << name;
    EXPECT_EQ(rar->modified, CivilSeconds(2022, 5, 6, 7, 8, 8)) << name;
  }
  EXPECT_EQ(CivilSeconds(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(CivilSeconds(2000, 3, 1, 0, 0, 0), 951868800);
}

// A PDF ends with one line end after its "%%EOF": a second is the next sector's byte.
TEST(CarveEnds, APdfTakesOneLineEndAfterItsEnd) {
  std::vector<uint8_t> pdf = Sample("sample.pdf");
  ASSERT_EQ(pdf.back(), '\n');
  pdf.pop_back();
  const struct {
    std::string after;
    size_t taken;
  } cases[] = {{"\n\n", 1}, {"\r\n\n", 2}, {"\r\r", 1}, {"\n\r", 1}, {"x", 0}};
  for (const auto& c : cases) {
    std::vector<uint8_t> data = pdf;
    data.insert(data.end(), c.after.begin(), c.after.end());
    data.resize(data.size() + 600, 'x');
    const std::optional<CarvedFile> carved = Carve(data);
    ASSERT_TRUE(carved);
    EXPECT_EQ(carved->length, pdf.size() + c.taken) << testing::PrintToString(c.after);
  }
}

// Every prefix of a sample ends within the input: no read past the limit, no hang.
TEST(CarveBounds, EveryCutOfEverySampleStaysInside) {
  for (const char* name : {"sample.jpg", "sample.png", "sample.zip", "sample.mp4", "sample.pdf", "sample.gif",
                           "sample.wav", "sample.mp3", "sample.sqlite", "sample.bmp", "sample.heic", "sample.mkv",
                           "sample.webm", "sample.ogg", "sample.flac", "sample.7z", "sample.gz", "sample.xz", "sample.bz2",
                           "sample.ico", "sample.psd", "sample.tif", "sample.cr2", "sample.raf", "sample.xls", "sample.rtf",
                           "sample.rar", "sample_v4.rar"}) {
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
