// How the server's handlers read a request and answer it: JSON answers, errors in words,
// a browse session's failure as its HTTP status, and the number and body a request sends.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/browse_session.h"
#include "web_json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace salvor::web {

void SendJson(httplib::Response& res, const Json& json, int status = 200);
void SendError(httplib::Response& res, int status, const std::string& why);

// The one place a session's failure becomes an HTTP status.
int HttpStatus(kit::BrowseError error);
void SendFailure(httplib::Response& res, const kit::BrowseFailure& failure, const std::string& before = "");

// A query parameter that is a decimal number; nullopt when absent or anything else.
std::optional<uint64_t> NumberParam(const httplib::Request& req, const char* name);
// The request's JSON object; nullopt when it is none.
std::optional<RequestBody> Body(const httplib::Request& req);

}  // namespace salvor::web
