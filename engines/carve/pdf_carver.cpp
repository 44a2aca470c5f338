// PDF: from "%PDF-" to the last "%%EOF" whose "startxref" points at a cross-reference
// table or stream inside the file, searched up to the next "%PDF-" and within a bound
// (incremental updates add sections after the first end, each within kUpdateWindow of
// the one before).
#include <cctype>
#include <string>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxPdf = uint64_t{128} << 20;
constexpr size_t kTail = 64;  // "startxref", the offset and line ends before "%%EOF"
// An incremental update starts within this of the end before it; the search for a later
// end stops there, so that a PDF among other data costs little more than its own bytes.
constexpr uint64_t kUpdateWindow = uint64_t{4} << 20;

std::optional<uint64_t> Digits(const std::string& text, size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
  uint64_t v = 0;
  for (int n = 0; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    if (++n > 12) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(text[at] - '0');
  }
  return v;
}

// Whether a cross-reference section ("xref" or an "N G obj" stream) starts at `at`.
bool CrossReferenceAt(CarveInput& in, uint64_t at) {
  if (in.Matches(at, "xref")) return true;
  std::string head(24, '\0');
  if (!in.Read(at, head.data(), head.size())) return false;
  size_t i = 0;
  if (!Digits(head, i) || !Digits(head, i)) return false;
  while (i < head.size() && head[i] == ' ') ++i;
  return head.compare(i, 3, "obj") == 0;
}

// Whether the "%%EOF" at `eof` closes a section whose cross-reference lies before it.
bool ClosesSection(CarveInput& in, uint64_t eof) {
  if (eof < kTail) return false;
  std::string tail(kTail, '\0');
  if (!in.Read(eof - kTail, tail.data(), tail.size())) return false;
  const size_t key = tail.rfind("startxref");
  if (key == std::string::npos) return false;
  size_t at = key + 9;
  const std::optional<uint64_t> xref = Digits(tail, at);
  return xref && *xref > 0 && *xref < eof && CrossReferenceAt(in, *xref);
}

// "D:YYYYMMDDHHmmSS" (later fields optional) as UTC seconds; 0 when it is not one.
int64_t PdfDate(CarveInput& in, uint64_t at) {
  char t[16];
  if (!in.Read(at, t, sizeof t) || t[0] != 'D' || t[1] != ':') return 0;
  int v[6] = {0, 1, 1, 0, 0, 0};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  int p = 2;
  for (int i = 0; i < 6; ++i) {
    int n = 0;
    for (int k = 0; k < widths[i]; ++k, ++p) {
      if (!std::isdigit(static_cast<unsigned char>(t[p]))) {
        if (i == 0 || k != 0) return 0;
        i = 6;  // the rest is left out
        break;
      }
      n = n * 10 + (t[p] - '0');
    }
    if (i < 6) v[i] = n;
  }
  if (v[0] < 1970 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 60) return 0;
  return CivilSeconds(v[0], v[1], v[2], v[3], v[4], v[5]);
}

}  // namespace

std::optional<CarvedFile> CarvePdf(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxPdf);
  uint64_t end = 0, searchEnd = bound;
  // The next end, or the start of another file, whichever comes first: a run of false
  // starts costs each no more than the way to the next one.
  for (uint64_t from = 5; const auto hit = in.FindEither(from, searchEnd, "%%EOF", "%PDF-");) {
    if (hit->which == 1) break;
    if (ClosesSection(in, hit->offset)) {
      end = hit->offset + 5;
      searchEnd = std::min(bound, end + kUpdateWindow);
    }
    from = hit->offset + 5;
  }
  if (end == 0) return std::nullopt;
  // The end of line after the last "%%EOF" belongs to the file: one of them ("\r\n", "\r" or
  // "\n"), not a second line end that is the next sector's first byte.
  if (in.U8(end) == '\r') ++end;
  if (in.U8(end) == '\n') ++end;
  CarvedFile file;
  file.length = end;
  file.extension = "pdf";
  if (const std::optional<uint64_t> key = in.Find(0, end, "/CreationDate")) {
    uint64_t at = *key + 13;
    for (int i = 0; i < 8 && (in.U8(at) == ' ' || in.U8(at) == '('); ++i) ++at;
    file.created = PdfDate(in, at);
  }
  if (const std::optional<uint64_t> key = in.Find(0, end, "/ModDate")) {
    uint64_t at = *key + 8;
    for (int i = 0; i < 8 && (in.U8(at) == ' ' || in.U8(at) == '('); ++i) ++at;
    file.modified = PdfDate(in, at);
  }
  return file;
}

}  // namespace salvor::carve
