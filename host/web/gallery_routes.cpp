// The picture gallery: the pictures of a folder, or of the whole volume it lies on (the
// carved ones included), and a thumbnail of each made by the server; and the details
// pane's picture, made the same way at a larger size.
#include <httplib.h>

#include <algorithm>
#include <array>

#include "http_answers.h"
#include "item_pages.h"
#include "subtree_walk.h"
#include "web_server.h"

namespace salvor::web {
namespace {

constexpr size_t kLargestGalleryPage = 1000;

// Pictures by their names' extensions, as the list's icons tell them (a thumbnail tells
// by the bytes).
bool NamedAsPicture(std::u16string_view extension) {
  static constexpr std::array<std::u16string_view, 13> kPictures{
      u".jpg", u".jpeg", u".jpe", u".jfif", u".png", u".gif", u".bmp", u".webp", u".tif", u".tiff", u".heic", u".heif", u".avif"};
  std::u16string lower(extension);
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return std::find(kPictures.begin(), kPictures.end(), lower) != kPictures.end();
}

// The folders from the volume down to the one that lists the entry: "PHOTOS/DCIM".
std::u16string PlaceOf(kit::BrowseSession& session, const kit::BrowseEntry& entry) {
  std::u16string place;
  std::optional<kit::BrowseEntry> up = session.Find(entry.parent);
  for (int depth = 0; up && depth < 256; ++depth) {
    place = up->name + (place.empty() ? u"" : u"/") + place;
    if (up->kind == kit::EntryKind::Volume) break;
    up = session.Find(up->parent);
  }
  return place;
}

int StatusOf(PreviewStore::Refusal refusal) {
  switch (refusal) {
    case PreviewStore::Refusal::None: return 415;  // bytes, but no picture of them
    case PreviewStore::Refusal::NotAFile: return 404;
    case PreviewStore::Refusal::TooBig: return 413;
    case PreviewStore::Refusal::Busy: return 409;
    case PreviewStore::Refusal::Failed: return 502;
  }
  return 500;
}

}  // namespace

void WebServer::RouteGallery(httplib::Server& s) {
  s.Get("/api/pictures", [this](const httplib::Request& req, httplib::Response& res) {
    const auto id = NumberParam(req, "id");
    const std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "folder";
    if (!id) return SendError(res, 400, "id is a number: a folder's or a volume's");
    if (scope != "folder" && scope != "volume") return SendError(res, 400, "scope is folder or volume");
    std::optional<kit::BrowseEntry> top = session_->Find(*id);
    if (!top || top->kind == kit::EntryKind::File) return SendError(res, 404, "no folder or volume with that id");
    for (int depth = 0; scope == "volume" && top && top->kind != kit::EntryKind::Volume && depth < 256; ++depth)
      top = session_->Find(top->parent);
    if (!top) return SendError(res, 404, "the folder's volume is not known");
    // Ids first: an entry is copied (under the session's lock: a date may still arrive)
    // only for the page that is sent.
    std::vector<uint64_t> pictures;
    if (scope == "folder") {
      const auto files = session_->Files(top->id.own.id);
      if (!files) return SendFailure(res, files.failure());
      for (const kit::BrowseEntry* f : files->files)
        if (NamedAsPicture(f->extension)) pictures.push_back(f->id.own.id);
    } else {
      const auto walked = WalkFiles(*session_, {top->id.own.id}, [&](const kit::BrowseEntry& f) {
        if (NamedAsPicture(f.extension)) pictures.push_back(f.id.own.id);
      });
      if (!walked) return SendFailure(res, walked.failure());
    }
    const size_t offset = NumberParam(req, "offset").value_or(0);
    const size_t limit = std::min<size_t>(NumberParam(req, "limit").value_or(200), kLargestGalleryPage);
    Json page = Json::array();
    for (size_t i = offset; i < pictures.size() && i - offset < limit; ++i) {
      const std::optional<kit::BrowseEntry> e = session_->Find(pictures[i]);
      if (!e) continue;
      Json picture = EntryJson(*e);
      picture["place"] = Utf8Shown(PlaceOf(*session_, *e));
      page.push_back(std::move(picture));
    }
    SendJson(res, Json{{"id", top->id.own.id}, {"scope", scope}, {"name", Utf8Shown(top->name)},
                       {"pictures", std::move(page)}, {"matched", pictures.size()}});
  });

  const auto servePicture = [](ThumbnailStore& store, const httplib::Request& req, httplib::Response& res) {
    const auto id = NumberParam(req, "id");
    if (!id) return SendError(res, 400, "id is a number: a picture's");
    const ThumbnailStore::Made made = store.Fetch(*id);
    if (made.thumbnail.jpeg.empty()) return SendError(res, StatusOf(made.refusal), made.thumbnail.why);
    // Said to the page, which marks a picture of a damaged file.
    res.set_header("X-Salvor-Picture", made.thumbnail.partial ? "partial" : "whole");
    res.set_content(reinterpret_cast<const char*>(made.thumbnail.jpeg.data()), made.thumbnail.jpeg.size(), "image/jpeg");
  };
  s.Get("/api/thumbnail", [this, servePicture](const httplib::Request& req, httplib::Response& res) {
    servePicture(*thumbnails_, req, res);
  });
  s.Get("/api/preview/image", [this, servePicture](const httplib::Request& req, httplib::Response& res) {
    servePicture(*shownPictures_, req, res);
  });
}

}  // namespace salvor::web
