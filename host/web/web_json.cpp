/*
 * Writes JSON for answers and reads a request's fields by type. The readers share Field for the
 * lookup, and each checks the stored type before converting, because the library's get would throw
 * on a wrong one.
 */
#include "web_json.h"

#include <limits>

namespace salvor::web {

std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::optional<RequestBody> RequestBody::Parse(const std::string& text) {
  // With exceptions switched off, bad JSON gives a discarded value, which the next line turns into
  // nullopt.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return RequestBody(std::move(json));
}

const Json* RequestBody::Field(std::string_view key) const {
  const auto found = json_.find(std::string(key));
  return found == json_.end() ? nullptr : &*found;
}

bool RequestBody::Has(std::string_view key) const { return Field(key) != nullptr; }

std::optional<std::string> RequestBody::Text(std::string_view key) const {
  const Json* field = Field(key);
  if (field == nullptr || !field->is_string()) return std::nullopt;
  return field->get<std::string>();
}

std::optional<uint64_t> RequestBody::Unsigned(std::string_view key) const {
  const Json* field = Field(key);
  // A negative number or one with a fraction, such as -1 or 5.0, is not of this type and reads as
  // nullopt.
  if (field == nullptr || !field->is_number_unsigned()) return std::nullopt;
  return field->get<uint64_t>();
}

std::optional<int32_t> RequestBody::Integer(std::string_view key) const {
  const Json* field = Field(key);
  if (field == nullptr || !field->is_number_integer()) return std::nullopt;
  // Unsigned values are compared as such first: 18446744073709551615 read as int64_t would become
  // -1 and pass the range check below.
  if (field->is_number_unsigned()) {
    const uint64_t value = field->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(value);
  }
  const int64_t value = field->get<int64_t>();
  // Compared in 64 bits before the cast, so -2147483649 is refused and does not wrap.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<bool> RequestBody::Flag(std::string_view key, bool absent) const {
  const Json* field = Field(key);
  if (field == nullptr) return absent;
  if (!field->is_boolean()) return std::nullopt;
  return field->get<bool>();
}

}  // namespace salvor::web
