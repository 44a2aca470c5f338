/*
 * Turns results into JSON responses and request text into values. Errors all leave through
 * SendJson as an object with an "error" key; a session failure gets its status from HttpStatus
 * first.
 */
#include "http_answers.h"

#include <httplib.h>

namespace salvor::web {

void SendJson(httplib::Response& res, const Json& json, int status) {
  res.status = status;
  res.set_content(Dump(json), "application/json; charset=utf-8");
}

void SendError(httplib::Response& res, int status, const std::string& why) { SendJson(res, Json{{"error", why}}, status); }

int HttpStatus(kit::BrowseError error) {
  switch (error) {
    case kit::BrowseError::NoSource: return 409;
    case kit::BrowseError::Busy: return 409;
    case kit::BrowseError::NotFound: return 404;
    case kit::BrowseError::Refused: return 502;
    case kit::BrowseError::PluginSilent: return 502;
    case kit::BrowseError::Interrupted: return 503;
  }
  return 500;
}

void SendFailure(httplib::Response& res, const kit::BrowseFailure& failure, const std::string& before) {
  SendError(res, HttpStatus(failure.error), before + failure.why);
}

std::optional<uint64_t> NumberParam(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return std::nullopt;
  const std::string text = req.get_param_value(name);
  // Digits only, because stoull alone would take "12ab" as 12 and wrap "-1" to a huge value. The
  // largest 64-bit number has 20 digits.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  // Twenty digits can still overflow, as 99999999999999999999 does; stoull then throws and the
  // caller gets nullopt.
  try {
    return std::stoull(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<RequestBody> Body(const httplib::Request& req) { return RequestBody::Parse(req.body); }

}  // namespace salvor::web
