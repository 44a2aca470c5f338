// JSON as the server writes it (nlohmann-json), and texts of the source made UTF-8 for it.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace salvor::web {

using Json = nlohmann::json;

// A text from the source as the page shows it: UTF-8, with a character a Windows name
// cannot hold (carried as U+F000 plus its code) turned back into that character. Control
// characters stay; the page inserts every text as text.
std::string Utf8Shown(std::u16string_view text);

// The JSON text; bytes that are not UTF-8 become U+FFFD instead of failing the answer.
std::string Dump(const Json& json);

}  // namespace salvor::web
