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

}  // namespace salvor::cli
