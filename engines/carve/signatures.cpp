// Which carver a candidate's first bytes ask for. Only cheap byte tests here: the scan
// runs this on every sector of the space it reads.
#include <array>
#include <cstring>

#include "carvers.h"

namespace salvor::carve {
namespace {

// One bit for each pair of first two bytes a signature starts with: two bytes tell almost
// every sector of random or compressed content apart, with no branch a processor could
// mispredict, and the 8 KiB stay in the core's cache.
constexpr std::array<uint64_t, 1024> kFirstPairs = [] {
  std::array<uint64_t, 1024> t{};
  const auto pair = [&t](uint8_t first, uint8_t second) {
    const unsigned i = unsigned{first} << 8 | second;
    t[i >> 6] |= uint64_t{1} << (i & 63);
  };
  pair(0xFF, 0xD8);  // JPEG
  pair(0x89, 'P');   // PNG
  pair('G', 'I');    // GIF
  pair('B', 'M');    // BMP
  pair('%', 'P');    // PDF
  pair('P', 'K');    // ZIP
  pair('S', 'Q');    // SQLite
  pair('R', 'I');    // RIFF
  pair('R', 'a');    // RAR
  pair('I', 'D');    // ID3
  pair(0x1A, 0x45);  // EBML
  pair('O', 'g');    // Ogg
  pair('f', 'L');    // FLAC
  pair('7', 'z');    // 7z
  pair(0x1F, 0x8B);  // gzip
  pair(0xFD, '7');   // xz
  pair('B', 'Z');    // bzip2
  pair('8', 'B');    // PSD
  pair('I', 'I');    // TIFF, little-endian
  pair('M', 'M');    // TIFF, big-endian
  pair('F', 'U');    // Fujifilm raw
  pair(0xD0, 0xCF);  // OLE2
  pair('{', '\\');   // RTF
  return t;
}();

bool FirstPairIsSignature(const uint8_t* h) {
  const unsigned i = unsigned{h[0]} << 8 | h[1];
  return (kFirstPairs[i >> 6] >> (i & 63)) & 1;
}

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// An icon directory starts 00 00 01 00, a word read whole (the pair table would let every
// zeroed sector through).
const uint32_t kIconStart = Load32(reinterpret_cast<const uint8_t*>("\0\0\1\0"));
const uint32_t kFileType = Load32(reinterpret_cast<const uint8_t*>("ftyp"));

}  // namespace

size_t NextSignatureCandidate(const uint8_t* bytes, size_t at, size_t size, size_t step) {
  for (; at + kSignatureBytes <= size; at += step) {
    const uint8_t* h = bytes + at;
    if (FirstPairIsSignature(h) | (Load32(h + 4) == kFileType) | (Load32(h) == kIconStart)) return at;
  }
  return size;
}

Carver CarverForSignature(const uint8_t* h) {
  const auto is = [h](size_t at, const char* text) { return std::memcmp(h + at, text, std::strlen(text)) == 0; };
  switch (h[0]) {
    case 0xFF:
      return h[1] == 0xD8 && h[2] == 0xFF ? CarveJpeg : nullptr;
    case 0x89:
      return is(1, "PNG\r\n\x1a\n") ? CarvePng : nullptr;
    case 'G':
      return is(0, "GIF87a") || is(0, "GIF89a") ? CarveGif : nullptr;
    case 'B':
      if (is(0, "BZh") && h[3] >= '1' && h[3] <= '9') return CarveBzip2;
      return h[1] == 'M' && h[6] == 0 && h[7] == 0 && h[8] == 0 && h[9] == 0 ? CarveBmp : nullptr;
    case '%':
      return is(0, "%PDF-") ? CarvePdf : nullptr;
    case 'P':
      return is(0, "PK\x03\x04") ? CarveZip : nullptr;
    case 'S':
      return is(0, "SQLite format 3") && h[15] == 0 ? CarveSqlite : nullptr;
    case 'R':
      if (is(0, "Rar!\x1a\x07")) return h[6] == 0 ? CarveRar4 : h[6] == 1 && h[7] == 0 ? CarveRar5 : nullptr;
      return is(0, "RIFF") && (is(8, "WAVE") || is(8, "AVI ") || is(8, "WEBP")) ? CarveRiff : nullptr;
    case 'I':
      if (is(0, "II*\0") || is(0, "IIU\0") || is(0, "IIRO") || is(0, "IIRS")) return CarveTiff;
      return is(0, "ID3") ? CarveMp3 : nullptr;
    case 'M':
      return is(0, "MM\0*") || is(0, "MMOR") ? CarveTiff : nullptr;
    case '{':
      return is(0, "{\\rtf") ? CarveRtf : nullptr;
    case 0xD0:
      return is(0, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1") ? CarveOle2 : nullptr;
    case 'F':
      return is(0, "FUJIFILMCCD-RAW ") ? CarveRaf : nullptr;
    case 0x1A:
      return is(0, "\x1a\x45\xdf\xa3") ? CarveMatroska : nullptr;
    case 'O':
      return is(0, "OggS") && h[4] == 0 && (h[5] & 0x02) ? CarveOgg : nullptr;
    case 'f':
      return is(0, "fLaC") && (h[4] & 0x7F) == 0 ? CarveFlac : nullptr;
    case '7':
      return is(0, "7z\xbc\xaf\x27\x1c") ? Carve7z : nullptr;
    case 0x1F:
      return h[1] == 0x8B && h[2] == 8 && (h[3] & 0xE0) == 0 ? CarveGzip : nullptr;
    case 0xFD:
      return std::memcmp(h, "\xfd" "7zXZ\0", 6) == 0 ? CarveXz : nullptr;
    case '8':
      return is(0, "8BPS") && h[4] == 0 && (h[5] == 1 || h[5] == 2) ? CarvePsd : nullptr;
    case 0:
      if (h[1] == 0 && h[2] == 1 && h[3] == 0) return CarveIco;
      break;
    default:
      break;
  }
  // Most sectors end up here: one four-byte compare.
  return std::memcmp(h + 4, "ftyp", 4) == 0 ? CarveMp4 : nullptr;
}

int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
  // Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = int64_t{era} * 146097 + doe - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace salvor::carve
