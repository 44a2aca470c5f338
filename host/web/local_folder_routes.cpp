// The folder browser's request: a folder of this machine, to choose a source image or an
// output folder by clicking instead of typing its path.
#include <httplib.h>

#include <cstdlib>
#include <filesystem>

#include "http_answers.h"
#include "local_folders.h"
#include "web_server.h"

namespace salvor::web {
namespace {

constexpr size_t kMostLocalEntries = 5000;

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] == '/' ? home : "/";
}

// Where people look for their disks and images first: those of them that exist.
Json Places() {
  Json places = Json::array();
  for (const std::string& place : {HomeFolder(), std::string("/media"), std::string("/mnt"), std::string("/run/media"),
                                   std::string("/tmp"), std::string("/")}) {
    std::error_code ec;
    if (std::filesystem::is_directory(place, ec)) places.push_back(place);
  }
  return places;
}

}  // namespace

void WebServer::RouteLocalFolders(httplib::Server& s) {
  s.Get("/api/local", [](const httplib::Request& req, httplib::Response& res) {
    const std::string folder = req.has_param("path") ? req.get_param_value("path") : HomeFolder();
    LocalRefusal refusal;
    const auto listing = ListLocalFolder(folder, kMostLocalEntries, &refusal);
    if (!listing) return SendError(res, refusal.status, refusal.why);
    Json entries = Json::array();
    for (const LocalEntry& e : listing->entries) {
      Json entry{{"name", e.name}, {"path", e.path}, {"kind", KindName(e.kind)}, {"link", e.link}};
      if (e.kind == LocalEntry::Kind::File) entry["size"] = e.size;
      entries.push_back(std::move(entry));
    }
    SendJson(res, Json{{"path", listing->path},
                       {"parent", listing->parent ? Json(*listing->parent) : Json(nullptr)},
                       {"entries", std::move(entries)},
                       {"unnamed", listing->unnamed},
                       {"truncated", listing->truncated},
                       {"places", Places()}});
  });
}

}  // namespace salvor::web
