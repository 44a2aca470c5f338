// JSON as the server writes it: the command's JSON and texts of the source (json_text.h),
// on one line; and a request's JSON object as the server reads it, every field with its
// type checked.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json_text.h"

namespace salvor::web {

using cli::Json;

// A text from the source as the page shows it: UTF-8, with a character a Windows name
// cannot hold (carried as U+F000 plus its code) turned back into that character. Control
// characters stay; the page inserts every text as text.
inline std::string Utf8Shown(std::u16string_view text) { return cli::JsonText(text); }

// The JSON text; bytes that are not UTF-8 become U+FFFD instead of failing the answer.
std::string Dump(const Json& json);

// The JSON object a request sends. A field that is missing or of another type reads as
// nullopt, never as an exception or a crash: the caller answers 400 with what to send.
class RequestBody {
 public:
  // Nullopt unless the text is a JSON object.
  static std::optional<RequestBody> Parse(const std::string& text);

  bool Has(std::string_view key) const;
  // The field, when it is there (null when it is not).
  const Json* Field(std::string_view key) const;
  std::optional<std::string> Text(std::string_view key) const;
  std::optional<uint64_t> Unsigned(std::string_view key) const;
  std::optional<int32_t> Integer(std::string_view key) const;
  // `absent` when the field is not there; nullopt when it is there and not true or false.
  std::optional<bool> Flag(std::string_view key, bool absent) const;

 private:
  explicit RequestBody(Json json) : json_(std::move(json)) {}
  Json json_;
};

}  // namespace salvor::web
