// Texts in salvor's JSON answers: UTF-8, with the stand-ins of characters a Windows name
// cannot hold turned back into those characters. nlohmann-json escapes what JSON needs;
// what the source holds that is not valid UTF-8 is replaced, never a failure.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace salvor::cli {

// Members in the order they are set: people read these answers too.
using Json = nlohmann::ordered_json;

std::string JsonText(std::u16string_view text);
// A number as the plug-in writes it ("1 234 567", blanks between groups of digits; "7.5")
// as a JSON number; null for anything else ("N/A", empty).
Json JsonNumber(std::u16string_view grouped);
// Indented, with a final line feed.
std::string JsonDump(const Json& value);

}  // namespace salvor::cli
