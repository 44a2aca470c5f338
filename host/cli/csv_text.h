// Lines of a CSV file (RFC 4180: fields separated by commas, a field with a comma, a
// quote or a line break in double quotes with its quotes doubled, lines ended by CRLF).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace salvor::cli {

// One field. A text that begins like a spreadsheet formula (= + - @, a tab or a carriage
// return) gets a leading apostrophe, so opening the report cannot run what a source named.
std::string CsvField(std::string_view text);
// The fields, each through CsvField, joined into one line with its CRLF.
std::string CsvLine(const std::vector<std::string>& fields);

// A line built field by field, as CsvLine builds it, in a buffer that is kept from line
// to line: a row per recovered file costs no allocation once the buffer has grown, and a
// UTF-16 text goes into it as UTF-8 in one pass.
class CsvRow {
 public:
  CsvRow& Add(std::string_view text);
  CsvRow& Add(std::u16string_view text);
  // The line with its CRLF, valid until the next Add, which starts a new line.
  std::string_view Finish();

 private:
  void NextField();

  std::string line_;
  size_t fields_ = 0;
  bool finished_ = false;
};

}  // namespace salvor::cli
