/*
 * Restores escaped characters before the UTF-8 conversion, and writes JSON indented by two with
 * non-ASCII text left unescaped.
 */
#include "json_text.h"

#include "platform/escaped_names.h"
#include "plugin_session.h"

namespace salvor::cli {

std::string JsonText(std::u16string_view text) { return Utf8(os::UnescapeText(text)); }

std::string JsonDump(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace salvor::cli
