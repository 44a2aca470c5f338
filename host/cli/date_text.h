// The date texts of the protocol ("07.03.2015 14:05:09", day first, in UTC as the engines
// report them) as ISO 8601 ("2015-03-07T14:05:09Z") for JSON.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace salvor::cli {

// Nothing for a text of another form or a date that does not exist ("N/A", "31.02.2015 ...").
std::optional<std::string> IsoDate(std::u16string_view text);

}  // namespace salvor::cli
