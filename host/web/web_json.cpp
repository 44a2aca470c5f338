#include "web_json.h"

#include "base/wstring.h"
#include "platform/escaped_names.h"

namespace salvor::web {

std::string Utf8Shown(std::u16string_view text) { return WString(os::UnescapeText(text)).ToUtf8(); }

std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace salvor::web
