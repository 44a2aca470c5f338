/*
 * Writes JSON on one line, replacing bad UTF-8 instead of throwing.
 */
#include "web_json.h"

namespace salvor::web {

std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace salvor::web
