// JSON as the server writes it: the command's JSON and texts of the source (json_text.h),
// on one line.
#pragma once
#include "json_text.h"

namespace salvor::web {

using cli::Json;

// A text from the source as the page shows it: UTF-8, with a character a Windows name
// cannot hold (carried as U+F000 plus its code) turned back into that character. Control
// characters stay; the page inserts every text as text.
inline std::string Utf8Shown(std::u16string_view text) { return cli::JsonText(text); }

// The JSON text; bytes that are not UTF-8 become U+FFFD instead of failing the answer.
std::string Dump(const Json& json);

}  // namespace salvor::web
