/*
 * Builds CSV fields and lines in UTF-8 from narrow or UTF-16 text. AppendField does the quoting
 * and escaping for every entry point, and CsvRow adds commas, line ends and the reuse of its
 * buffer. A finished line stays in the buffer until the next Add or Finish clears it, so the
 * returned view must be used before that.
 */
#include "csv_text.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "platform/utf8_sink.h"

namespace salvor::cli {
namespace {

// Characters tested one by one, as code units: each is ASCII, so its code is the same
// in UTF-8 and UTF-16 and no byte of another character's UTF-8 can equal it.
bool BeginsFormula(char32_t c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }
bool NeedsQuotes(char32_t c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

template <typename Char>
void AppendField(std::string& out, std::basic_string_view<Char> text) {
  const auto code = [](Char c) { return static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(c)); };
  const bool quoted = std::any_of(text.begin(), text.end(), [&](Char c) { return NeedsQuotes(code(c)); });
  // A UTF-16 unit takes at most three bytes in UTF-8; the last 3 are for two quotes and the
  // apostrophe. Doubled quotes may still make the string grow.
  out.reserve(out.size() + text.size() * (sizeof(Char) == 1 ? 1 : 3) + 3);
  if (quoted) out += '"';
  // Put after the opening quote, so it is part of the field's content: =1,2 becomes "'=1,2".
  if (!text.empty() && BeginsFormula(code(text.front()))) out += '\'';
  const auto put = [&out, quoted](char c) {
    if (quoted && c == '"') out += '"';
    out += c;
  };
  if constexpr (sizeof(Char) == 1) {
    if (quoted) {
      for (char c : text) put(c);
    } else {
      out += text;
    }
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
  // Counts fields instead of testing for an empty line, so an empty first field still gets its
  // comma: "" and "a" give ",a".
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
  // Finishing twice with no Add between gives an empty line, not the old one again.
  if (finished_) {
    line_.clear();
    fields_ = 0;
  }
  line_ += "\r\n";
  finished_ = true;
  return line_;
}

}  // namespace salvor::cli
