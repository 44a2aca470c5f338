#include "csv_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/utf8_sink.h"

namespace salvor::cli {
namespace {

constexpr std::string_view kFormulaStarts = "=+-@\t\r";
constexpr std::string_view kQuoted = ",\"\r\n";

// Whether `c` is one of the ASCII characters of `set` (in UTF-8 and UTF-16 alike).
template <typename Char>
bool IsOneOf(std::string_view set, Char c) {
  return static_cast<uint32_t>(c) < 0x80 && c != 0 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

template <typename Char>
void AppendField(std::string& out, std::basic_string_view<Char> text) {
  const bool quoted = std::any_of(text.begin(), text.end(), [](Char c) { return IsOneOf(kQuoted, c); });
  if (quoted) out += '"';
  if (!text.empty() && IsOneOf(kFormulaStarts, text.front())) out += '\'';
  const auto put = [&out, quoted](char c) {
    if (quoted && c == '"') out += '"';
    out += c;
  };
  if constexpr (sizeof(Char) == 1) {
    for (char c : text) put(c);
  } else {
    EncodeUtf8(text, put);
  }
  if (quoted) out += '"';
}

}  // namespace

std::string CsvField(std::string_view text) {
  std::string field;
  AppendField(field, text);
  return field;
}

std::string CsvLine(const std::vector<std::string>& fields) {
  CsvRow row;
  for (const std::string& field : fields) row.Add(field);
  return std::string(row.Finish());
}

void CsvRow::NextField() {
  if (finished_) {
    line_.clear();
    fields_ = 0;
    finished_ = false;
  }
  if (fields_++ != 0) line_ += ',';
}

CsvRow& CsvRow::Add(std::string_view text) {
  NextField();
  AppendField(line_, text);
  return *this;
}

CsvRow& CsvRow::Add(std::u16string_view text) {
  NextField();
  AppendField(line_, text);
  return *this;
}

std::string_view CsvRow::Finish() {
  if (finished_) {
    line_.clear();
    fields_ = 0;
  }
  line_ += "\r\n";
  finished_ = true;
  return line_;
}

}  // namespace salvor::cli
