// The HTTP side of `salvor serve` (cpp-httplib): the page's files, the JSON API of
// API.md and the event stream, every request through the access guard first. It turns
// requests into the browse session's calls and their answers into JSON; it never sees
// the plug-in's tree.
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <string>

#include "access_guard.h"
#include "account_relay.h"
#include "event_bus.h"
#include "preview_store.h"
#include "kit/browse_session.h"
#include "recovery_gate.h"
#include "recovery_runner.h"
#include "session_log.h"
#include "thumbnail_store.h"

namespace httplib {
class Server;
}

namespace salvor::web {

struct ItemQuery;

// The engine's carving (its extension KqSetCarving), when it has one.
struct Carving {
  bool available = false;
  std::function<bool(bool on)> set;  // asks for it (or not) in the parse that follows
};

// Tells the engine the rescue map beside an image the page opens; the words of a refusal
// (a map that cannot be read, an engine that cannot take one), or nothing.
using ImageMapTeller = std::function<std::optional<std::string>(const std::filesystem::path& image)>;

class WebServer {
 public:
  // `logFolder`: where the plug-in writes its session logs.
  WebServer(kit::PluginHost& host, std::filesystem::path logFolder, Carving carving);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // The plug-in's account and the preview folder; false with the reason. Before the host
  // registers (the session's responders must be in place first).
  [[nodiscard]] bool Prepare(std::string* why);
  kit::BrowseSession& session() { return *session_; }
  // The private folder of the previews (gone when the server is).
  const std::filesystem::path& previewFolder() const { return previews_->folder(); }
  EventBus& events() { return events_; }
  // Before a source given at start is opened: this session's log begins there.
  void NoteOpening(const std::u16string& sourcePath);
  void SetImageMapTeller(ImageMapTeller teller) { tellImageMap_ = std::move(teller); }

  // Binds 127.0.0.1 (port 0: one the system picks); the port, or -1 with the reason.
  int Bind(int port, std::string* why);
  // The address with the token, as printed at start.
  std::string EntryAddress() const;
  // Serves until Stop (from any thread).
  void Serve();
  void Stop();

 private:
  void Route();
  // The recovery's plan: its total and its warnings before it starts.
  void RoutePlanning(httplib::Server& s);
  // The picture gallery: a folder's or a volume's pictures, their thumbnails and the
  // details pane's picture.
  void RouteGallery(httplib::Server& s);
  // The folder browser of this machine's folders.
  void RouteLocalFolders(httplib::Server& s);
  // How many of a folder's files a page waits for.
  size_t Enough(uint64_t folder, const ItemQuery& query);
  // Before an opening: a source whose opening failed is let go, the plug-in registered
  // afresh (a new dispatcher, nothing of that source left in it), so that another can
  // be opened. False with the words when a source is open (or the plug-in refused).
  bool ReadyToOpen(std::string* why);
  // The engine's facts of each volume listed (partition, file system, size), where it has them.
  void AddVolumeFacts(Json& volumes);

  kit::PluginHost& host_;
  SessionLog log_;
  Carving carving_;
  ImageMapTeller tellImageMap_;
  EventBus events_;
  std::unique_ptr<kit::BrowseSession> session_;
  // One opening (and the reset before it) at a time; the requests that post to the plug-in
  // outside a source (drives, form answers) take it too, so none meets the re-registering.
  std::mutex openingMutex_;
  // Folders whose first screen was answered: the next page reads the whole listing.
  std::mutex screenedMutex_;
  std::set<uint64_t> screened_;
  AccountRelay relay_;
  RecoveryGate gate_;
  std::unique_ptr<PreviewStore> previews_;
  std::unique_ptr<ThumbnailStore> thumbnails_;
  std::unique_ptr<ThumbnailStore> shownPictures_;
  std::unique_ptr<RecoveryRunner> recoveries_;
  std::unique_ptr<AccessGuard> guard_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = -1;
  std::atomic<size_t> streams_{0};
};

}  // namespace salvor::web
