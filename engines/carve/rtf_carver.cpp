// RTF: the groups from the opening "{\rtf1" to the brace that closes it, escaped braces
// and backslashes passed over and "\binN" data skipped by its length; any control byte
// other than a line end or tab, outside such data, is not RTF. The dates are the info
// group's \creatim and \revtim.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxRtf = uint64_t{256} << 20;
constexpr size_t kChunk = size_t{64} << 10;

// The time of "\yrN\moN\dyN\hrN\minN" after `at`.
int64_t RtfTime(CarveInput& in, uint64_t at, uint64_t end) {
  char text[96] = {};
  const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof text - 1, end - at));
  if (!in.Read(at, text, n)) return 0;
  const std::string s(text, n);
  const auto number = [&](const char* word) -> int {
    const size_t k = s.find(word);
    if (k == std::string::npos || k > s.find('}')) return -1;
    int v = 0;
    for (size_t i = k + std::strlen(word); i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 10000; ++i) {
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  const int year = number("\\yr"), month = number("\\mo"), day = number("\\dy");
  const int hour = std::max(0, number("\\hr")), minute = std::max(0, number("\\min"));
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return 0;
  return CivilSeconds(year, month, day, hour, minute, 0);
}

}  // namespace

std::optional<CarvedFile> CarveRtf(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxRtf);
  std::vector<uint8_t> chunk(kChunk);
  uint64_t depth = 0, skip = 0;
  bool escaped = false;
  std::string word;  // the control word being read, for \bin
  uint64_t end = 0;
  for (uint64_t at = 0; at < bound && end == 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bound - at, kChunk));
    if (!in.Read(at, chunk.data(), n)) return std::nullopt;
    for (size_t i = 0; i < n; ++i) {
      if (skip > 0) {
        const uint64_t take = std::min<uint64_t>(skip, n - i);
        skip -= take;
        i += static_cast<size_t>(take) - 1;
        continue;
      }
      const uint8_t c = chunk[i];
      if (c < 0x20 && c != '\r' && c != '\n' && c != '\t') return std::nullopt;
      if (!word.empty()) {
        // "\bin" and its digits: the data follows the one space or other delimiter.
        if (c >= '0' && c <= '9' && word.starts_with("bin") && word.size() < 16) {
          word += static_cast<char>(c);
          continue;
        }
        if ((c >= 'a' && c <= 'z') && word.size() < 32) {
          word += static_cast<char>(c);
          continue;
        }
        // A word such as "\binx" has no length to read.
        if (word.starts_with("bin") && word.size() > 3 && word[3] >= '0' && word[3] <= '9') {
          skip = std::stoull(word.substr(3));
          word.clear();
          if (c == ' ') continue;
          --i;  // the delimiter is the data's first byte
          continue;
        }
        word.clear();
      }
      if (escaped) {
        escaped = false;
        if (c >= 'a' && c <= 'z') word = std::string(1, static_cast<char>(c));
        continue;
      }
      if (c == '\\') {
        escaped = true;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (depth == 0) return std::nullopt;
        if (--depth == 0) {
          end = at + i + 1;
          break;
        }
      }
    }
    at += n;
  }
  if (end == 0) return std::nullopt;
  CarvedFile file;
  file.length = end;
  file.extension = "rtf";
  if (const auto created = in.Find(0, end, "\\creatim")) file.created = RtfTime(in, *created, end);
  if (const auto revised = in.Find(0, end, "\\revtim")) file.modified = RtfTime(in, *revised, end);
  return file;
}

}  // namespace salvor::carve
