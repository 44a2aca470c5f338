// Which carver a candidate's first bytes ask for. Only cheap byte tests here: the scan
// runs this on every sector of the space it reads.
#include <array>
#include <cstring>

#include "carvers.h"

namespace salvor::carve {
namespace {

// For each first byte, 0x100 | the second byte of the one signature that starts with it,
// or 0: two bytes tell almost every sector of random or compressed content apart, with no
// branch a processor could mispredict.
constexpr std::array<uint16_t, 256> kSecondByte = [] {
  std::array<uint16_t, 256> t{};
  const auto pair = [&t](uint8_t first, uint8_t second) { t[first] = static_cast<uint16_t>(0x100 | second); };
  pair(0xFF, 0xD8);
  pair(0x89, 'P');
  pair('G', 'I');
  pair('B', 'M');
  pair('%', 'P');
  pair('P', 'K');
  pair('S', 'Q');
  pair('R', 'I');
  pair('I', 'D');
  return t;
}();

}  // namespace

size_t NextSignatureCandidate(const uint8_t* bytes, size_t at, size_t size, size_t step) {
  for (; at + kSignatureBytes <= size; at += step) {
    const uint8_t* h = bytes + at;
    if ((kSecondByte[h[0]] == (0x100u | h[1])) | (std::memcmp(h + 4, "ftyp", 4) == 0)) return at;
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
      return h[1] == 'M' && h[6] == 0 && h[7] == 0 && h[8] == 0 && h[9] == 0 ? CarveBmp : nullptr;
    case '%':
      return is(0, "%PDF-") ? CarvePdf : nullptr;
    case 'P':
      return is(0, "PK\x03\x04") ? CarveZip : nullptr;
    case 'S':
      return is(0, "SQLite format 3") && h[15] == 0 ? CarveSqlite : nullptr;
    case 'R':
      return is(0, "RIFF") && (is(8, "WAVE") || is(8, "AVI ")) ? CarveRiff : nullptr;
    case 'I':
      return is(0, "ID3") ? CarveMp3 : nullptr;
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
