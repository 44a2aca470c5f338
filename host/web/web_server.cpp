/*
 * Joins a browse session of the plug-in to an HTTP server on the loopback address. Prepare, Bind
 * and Serve are called in that order, and Stop from another thread ends Serve. Each request passes
 * the access guard before its route; the handlers then read the session, the preview and picture
 * stores or the recovery runner and answer in JSON, text or page files. Phases, progress and forms
 * travel the other way, through the event queue to the page's open streams. Openings and form
 * answers share one mutex, because each of them changes the session's state.
 */
#include "web_server.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

#include "abi/folder_listing.h"
#include "abi/protocol_numbers.h"
#include "abi/query_types.h"
#include "drive_facts.h"
#include "http_answers.h"
#include "http_connections.h"
#include "item_pages.h"
#include "kit/drive_form_answer.h"
#include "kit/posted_ids.h"
#include "page_assets.h"
#include "platform/same_disk.h"
#include "recovery_plan.h"
#include "plugin_session.h"
#include "source_kind.h"
#include "volume_facts.h"

namespace salvor::web {
namespace {

namespace fs = std::filesystem;
using httplib::Request;
using httplib::Response;

constexpr auto kAnswerWait = std::chrono::seconds(30);
// A page is answered as soon as a screenful of its rows has arrived; the page asks again
// for the rest.
constexpr size_t kScreenful = 60;
constexpr size_t kLargestPage = 1000;
constexpr size_t kHexBytes = 16 * 1024;
// Open event streams at once; the page shares one among its tabs.
constexpr size_t kMostStreams = 64;

// Used both when the phase already shows an open source and when the session itself answers Busy,
// so the page gets the same words either way.
const kit::BrowseFailure kOpenAlready{kit::BrowseError::Busy,
                                      "a source is open already: start salvor serve again for another one"};

// An opening refused because one was made: said as the page says it.
kit::BrowseFailure Opening(const kit::BrowseResult<kit::Done>& opened) {
  return opened.error() == kit::BrowseError::Busy ? kOpenAlready : opened.failure();
}

// The text of a text preview: UTF-16 up to the first zero character.
std::u16string PreviewText(const std::vector<uint8_t>& data) {
  std::u16string text;
  // Stopping at i + 1 leaves out an odd last byte, which is no whole UTF-16 unit.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    // Low byte first: the bytes 41 00 give 0x0041, the letter A.
    const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (c == 0) break;
    text += c;
  }
  return text;
}

// The key "kind" tells the page which other keys to expect: header and rows for a table, text for
// a text, and for anything else just the length, so raw bytes are not sent here.
Json ViewsJson(const kit::DataInfo& info) {
  Json views = Json::array();
  for (const kit::Data& view : info.views) {
    Json v{{"caption", Utf8Shown(view.file.name)}, {"type", view.m_type}};
    if (view.m_type == abi::kViewTable) {
      v["kind"] = "table";
      Json header = Json::array(), rows = Json::array();
      for (const auto& h : view.table.header) header.push_back(Utf8Shown(h));
      for (const auto& row : view.table.rows) {
        Json cells = Json::array();
        for (const auto& cell : row) cells.push_back(Utf8Shown(cell));
        rows.push_back(std::move(cells));
      }
      v["header"] = std::move(header);
      v["rows"] = std::move(rows);
    } else if (view.m_type == abi::kViewText) {
      v["kind"] = "text";
      v["text"] = Utf8Shown(PreviewText(view.file.data));
    } else {
      v["kind"] = "raw";
      v["length"] = view.file.data.size();
    }
    views.push_back(std::move(v));
  }
  return views;
}

// The number and the buttons' command values are what the page sends back to /api/forms/answer. A
// control gets a "table" key only when its table has a header or rows.
Json FormJson(const kit::PendingForm& f) {
  Json controls = Json::array();
  for (const kit::Control& c : f.form.controls) {
    Json control{{"type", c.type}, {"text", Utf8Shown(c.text)}, {"command", c.cmd}, {"isDefault", c.defaultButton != 0}};
    if (!c.table.header.empty() || !c.table.rows.empty()) {
      Json header = Json::array(), rows = Json::array();
      for (const auto& h : c.table.header) header.push_back(Utf8Shown(h));
      for (const auto& row : c.table.rows) {
        Json cells = Json::array();
        for (const kit::Field& cell : row) cells.push_back(Utf8Shown(cell.text));
        rows.push_back(std::move(cells));
      }
      control["table"] = Json{{"header", header}, {"rows", rows}};
    }
    controls.push_back(std::move(control));
  }
  return Json{{"number", f.number}, {"name", Utf8Shown(f.name)}, {"dialog", f.form.idDialog}, {"controls", controls}};
}

std::string HexText(const std::vector<uint8_t>& bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 2);
  // A file shorter than count ends the loop early, so the text has two digits for each byte really
  // there: 0x3f becomes "3f".
  for (size_t i = 0; i < count && i < bytes.size(); ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xF];
  }
  return hex;
}

}  // namespace

// The order of creation follows the references: previews and recoveries borrow the session, and
// both picture stores borrow the previews. The session's callbacks do nothing but publish events.
WebServer::WebServer(kit::PluginHost& host, fs::path logFolder, Carving carving)
    : host_(host),
      log_(std::move(logFolder)),
      carving_(std::move(carving)) {
  kit::BrowseSessionOptions options;
  options.silence = kAnswerWait;
  options.onPhase = [this](kit::Phase phase, const std::string& words) {
    events_.Publish("phase", Json{{"phase", kit::PhaseName(phase)}, {"words", words}});
  };
  options.onProgress = [this](uint32_t percent, const std::u16string& action) {
    events_.Publish("progress", Json{{"percent", percent}, {"action", Utf8Shown(action)}});
  };
  options.onForms = [this] { events_.Publish("forms", Json::object()); };
  session_ = std::make_unique<kit::BrowseSession>(host_, std::move(options));
  previews_ = std::make_unique<PreviewStore>(*session_, relay_, gate_);
  // A few screens of a gallery at a few KiB each; the details pane's last few pictures.
  thumbnails_ = std::make_unique<ThumbnailStore>(*previews_, kThumbnailSide, 600);
  shownPictures_ = std::make_unique<ThumbnailStore>(*previews_, kShownPictureSide, 8);
  recoveries_ = std::make_unique<RecoveryRunner>(*session_, relay_, gate_, events_);
}

// The recovery runner borrows the session, the relay, the gate and the events, so it goes while
// all of them still exist, and the relay is detached only after it. Stop may already have been
// called by then and has to bear a second call.
WebServer::~WebServer() {
  Stop();
  recoveries_.reset();
  relay_.Detach();
}

bool WebServer::Prepare(std::string* why) {
  relay_.Attach(host_);  // without it: browsing and previews work, recoveries say why not
  // False means that there is no folder for previews; the serve command then gives up.
  return previews_->Make(why);
}

// The source named on the command line is opened directly on the session and not through
// /api/open, so its log position has to be noted by this call first.
void WebServer::NoteOpening(const std::u16string& sourcePath) { log_.Opening(sourcePath); }

// Port 0 lets the system pick one. Returns the port in use, or -1 with the reason in why.
int WebServer::Bind(int port, std::string* why) {
  http_ = std::make_unique<GuardedHttpServer>();
  // The loopback address only: nothing on the network reaches the page.
  port_ = port == 0 ? http_->bind_to_any_port("127.0.0.1") : (http_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ < 0) {
    *why = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (is the port taken?)";
    return -1;
  }
  // Made only now because the guard needs the real port, which is unknown before binding when the
  // system picks it.
  guard_ = std::make_unique<AccessGuard>(NewToken(), port_);
  // Routes are in place before Serve starts to listen, so no request can arrive ahead of the
  // guard.
  Route();
  return port_;
}

std::string WebServer::EntryAddress() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + guard_->token();
}

void WebServer::Serve() {
  // The socket is bound already; this call blocks until Stop. It does nothing when Bind has not
  // run.
  if (http_) http_->listen_after_bind();
}

void WebServer::Stop() {
  // Events close first: a stream waiting for the next event would otherwise keep its worker thread
  // busy, and Serve returns only when the workers are done.
  events_.Close();
  if (http_) http_->stop();
}

// A screenful for a folder's first answer; after it, where the plug-in lists straight from
// its tree, the whole listing, so that sorting and filtering see every file.
size_t WebServer::Enough(uint64_t folder, const ItemQuery& query) {
  // Counted from the start of the listing: offset 0 with limit 200 gives 60, offset 200 gives 260.
  const size_t screen = query.offset + std::min(query.limit, kScreenful);
  if (!session_->listsThroughExtension()) return screen;
  std::lock_guard lock(screenedMutex_);
  // The folder is marked by its first request whatever that asks for, so a second plain request
  // already waits for the whole listing.
  const bool first = screened_.insert(folder).second;
  const bool plain = query.offset == 0 && query.sort == SortKey::Id && query.nameFilter.empty() && !query.deletedOnly;
  // SIZE_MAX stands for the whole listing. A first request that sorts, filters or starts further
  // down gets it too, since a screenful would give a wrong order or miss matches.
  return first && plain ? screen : SIZE_MAX;
}

void WebServer::AddVolumeFacts(Json& volumes) {
  // Joins by volume name, which is turned from the answer's UTF-8 back into UTF-16 for the lookup.
  // A volume the engine did not describe just has no "volume" key.
  const auto facts = EngineVolumeFacts(host_, session_->sourceName());
  for (Json& volume : volumes) {
    const auto found = facts.find(cli::Utf16(volume.value("name", "")));
    if (found != facts.end()) volume["volume"] = VolumeFactsJson(found->second);
  }
}

// Lets an opening go on from an idle session, or from a failed one after setting it back; any
// other phase is refused. Callers hold openingMutex_, so the phase cannot be changed by another
// opening between this check and theirs.
bool WebServer::ReadyToOpen(std::string* why) {
  const kit::Phase phase = session_->phase();
  if (phase == kit::Phase::Idle) return true;
  if (!kit::BrowseSession::OpeningFailed(phase)) {
    *why = kOpenAlready.why;
    return false;
  }
  // The failed source's dispatcher goes with everything it held (its engines, the parse
  // flags' source, the orphaned-folder answer); the next opening starts as the first did.
  host_.Unregister();
  (void)session_->ResetAfterFailedOpening();  // the phase was a failed one: it resets
  // Problems noted for the failed source must not show up with the next one.
  relay_.ForgetProblems();
  {
    std::lock_guard lock(screenedMutex_);
    // A folder id of the next source may equal one in this set, and that folder would then lose
    // its quick first answer.
    screened_.clear();
  }
  if (host_.Register() != 0) {
    *why = "the plug-in did not accept the host again (RegisterServer failed)";
    return false;
  }
  return true;
}

// Registers the guard and the handlers on the new server. The handlers run on the library's worker
// threads, several at once, which is why shared state such as the screened folders and the
// openings has its own mutex.
void WebServer::Route() {
  httplib::Server& s = *http_;
  s.set_default_headers({
      {"Content-Security-Policy",
       "default-src 'self'; img-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-store"},
      // No page of another origin (another port of this host included) may embed an answer.
      {"Cross-Origin-Resource-Policy", "same-origin"},
  });
  // Whatever a handler throws is an answer in words, never an empty one.
  s.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
    SendError(res, 500, "the server could not answer this request");
  });
  // A body over 1,048,576 bytes is turned away by the library before a handler sees it.
  s.set_payload_max_length(1 << 20);

  s.set_pre_routing_handler([this](const Request& req, Response& res) {
    // Whether the token parameter is there is passed on its own, because a missing parameter and
    // an empty one both read as an empty string.
    RequestFacts facts{req.method,
                       req.path,
                       req.get_header_value("Host"),
                       req.get_header_value("Origin"),
                       req.get_header_value("Cookie"),
                       req.get_header_value("Content-Type"),
                       req.get_param_value("token"),
                       req.has_param("token"),
                       req.get_header_value("Sec-Fetch-Site")};
    const Decision decision = guard_->Check(facts);
    // Unhandled tells the library to go on to the matching route; Handled ends the request with
    // the answer set here.
    if (decision.verdict == Verdict::Allow) return httplib::Server::HandlerResponse::Unhandled;
    if (decision.verdict == Verdict::EnterWithToken) {
      // The token leaves the address bar (and the history) at once.
      res.set_header("Set-Cookie", guard_->CookieValue());
      // Status 303 makes the browser fetch / with a GET, this time with the cookie just set.
      res.set_redirect("/", 303);
      return httplib::Server::HandlerResponse::Handled;
    }
    res.status = 403;
    res.set_content("forbidden: " + decision.why + "\n", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });

  // Matches a single path segment in lower case, "/" included. /api/state has a second slash and
  // so never ends up here.
  s.Get(R"(/[a-z0-9_]*(\.[a-z]+)?)", [](const Request& req, Response& res) {
    const PageAsset* asset = FindPageAsset(req.path);
    if (asset == nullptr) {
      res.status = 404;
      res.set_content("not found\n", "text/plain; charset=utf-8");
      return;
    }
    res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, asset->mediaType);
  });

  s.Get("/api/state", [this](const Request&, Response& res) {
    Json forms = Json::array();
    for (const kit::PendingForm& f : session_->PendingForms()) forms.push_back(FormJson(f));
    const kit::Phase phase = session_->phase();
    const std::string words = session_->phaseWords();
    // The session's words come as "phase: details" and are split at the colon: "parsing: 40 %"
    // gives "parsing" and "40 %". Without a colon the whole text is the phase and the details are
    // empty.
    SendJson(res, Json{{"phase", words.substr(0, words.find(':'))},
                       {"words", words.find(": ") == std::string::npos ? "" : words.substr(words.find(": ") + 2)},
                       {"source", Utf8Shown(session_->sourceName())},
                       {"forms", forms},
                       {"recovering", recoveries_->running()},
                       {"lastRecovery", recoveries_->LastOutcome()},
                       {"canRecover", relay_.attached()},
                       {"canCarve", carving_.available},
                       {"ready", phase == kit::Phase::Ready},
                       {"lastEvent", events_.last()}});
  });

  s.Get("/api/events", [this](const Request& req, Response& res) {
    // A new stream starts behind the latest event. A browser that reconnects sends the number of
    // the last event it got, and the stream goes on from there.
    uint64_t after = events_.last();
    const std::string resumed = req.get_header_value("Last-Event-ID");
    // At most 19 digits, and the largest such number is below the limit of 64 bits, so stoull
    // cannot throw.
    if (!resumed.empty() && resumed.size() < 20 && resumed.find_first_not_of("0123456789") == std::string::npos)
      after = std::stoull(resumed);
    // fetch_add gives the count before this stream: the 64th sees 63 and passes, the 65th sees 64
    // and gives its place back at once. An accepted stream gives it back in the release callback
    // below.
    if (streams_.fetch_add(1) >= kMostStreams) {
      streams_.fetch_sub(1);
      return SendError(res, 503, "too many event streams are open: close some of the page's tabs");
    }
    res.set_chunked_content_provider("text/event-stream", [this, after](size_t, httplib::DataSink& sink) mutable {
      // The library calls this again and again while the stream is open. Each call waits up to ten
      // seconds for something newer than the last event sent.
      const std::vector<Event> events = events_.After(after, std::chrono::seconds(10));
      if (events_.closed()) {
        sink.done();
        return true;
      }
      // A line that starts with a colon is a comment in an event stream, and the browser skips it.
      // Writing it in quiet times also shows when the client has gone, since the write then fails
      // and ends the stream.
      std::string text = events.empty() ? std::string(": still here\n\n") : std::string();
      for (const Event& e : events) {
        text += EventStreamText(e);
        // Kept in the mutable lambda from call to call, so no event is sent twice on one stream.
        after = e.number;
      }
      return sink.write(text.data(), text.size());
    }, [this](bool) { streams_.fetch_sub(1); });
  });

  s.Post("/api/open", [this](const Request& req, Response& res) {
    const auto body = Body(req);
    if (!body) return SendError(res, 400, "send {\"path\": \"…\"} or {\"drive\": \"…\"}, and \"carve\": true or false");
    // A missing "carve" means no carving, while one of another type is refused and not taken as
    // false.
    const std::optional<bool> carveAsked = body->Flag("carve", false);
    if (!carveAsked) return SendError(res, 400, "\"carve\" is true or false");
    const bool carve = *carveAsked;
    if (carve && !carving_.available) return SendError(res, 400, "the parse engine cannot carve");
    // Asked just before the parse it is for (the engine keeps it for the parses that follow).
    const auto askToCarve = [&] { return !carving_.available ? !carve : carving_.set(carve); };
    // Held from the readiness check to the opening itself. Of two tabs that open at the same
    // moment, the second finds the phase changed and is refused.
    std::lock_guard opening(openingMutex_);
    if (body->Has("path")) {
      const std::optional<std::string> given = body->Text("path");
      if (!given) return SendError(res, 400, "\"path\" is a text: the path of an image");
      const std::string& text = *given;
      if (text.empty()) return SendError(res, 400, "type the path of an image");
      // System calls take the path as a C string and would stop at the NUL, so another path than
      // the one sent would be opened.
      if (text.find('\0') != std::string::npos) return SendError(res, 400, "the path holds a NUL character");
      const fs::path path(cli::AbsolutePath(text));
      std::error_code ec;
      if (!fs::exists(path, ec)) return SendError(res, 404, "the source " + cli::Utf8(path.u16string()) + " does not exist");
      // Pipes, sockets and character devices would hold the engine for ever; folders are
      // for an engine that says it reads them.
      const std::string refusal = cli::SourceRefusal(path, [&] {
        using ReadsFoldersFn = int32_t(SALVOR_CDECL*)();
        // An engine without this export counts as one that does not read folders.
        const auto reads = reinterpret_cast<ReadsFoldersFn>(host_.EngineExport("KqReadsFolders"));
        return reads != nullptr && reads() != 0;
      });
      if (!refusal.empty()) return SendError(res, 400, refusal);
      // Comes after the checks of the path, because it may tear down a failed session: a mistyped
      // path leaves everything as it was.
      if (std::string why; !ReadyToOpen(&why)) return SendError(res, 409, why);
      // Where the engine can carve, it is told on each opening, also when the answer is no;
      // otherwise the wish of an earlier, failed attempt would still hold.
      if (!askToCarve()) return SendError(res, 502, "the parse engine did not take the carving");
      // Files over the areas the image's map says were not read must not pass for whole.
      if (tellImageMap_) {
        if (const std::optional<std::string> refused = tellImageMap_(path)) return SendError(res, 409, *refused);
      }
      // Noted before the opening, since the plug-in appends to the same log and whatever it wrote
      // earlier than this mark would be missing from /api/log.
      log_.Opening(path.u16string());
      if (const auto opened = session_->OpenSource(path.u16string()); !opened) return SendFailure(res, Opening(opened));
      // The answer goes out with the parse still ahead; the page learns the outcome from the phase
      // events.
      return SendJson(res, Json{{"phase", "parsing"}});
    }
    if (body->Has("drive")) {
      const std::optional<std::string> drive = body->Text("drive");
      if (!drive) return SendError(res, 400, "\"drive\" is a text: the name of a drive");
      if (std::string why; !ReadyToOpen(&why)) return SendError(res, 409, why);
      const auto form = session_->DriveForm();
      if (!form) return SendFailure(res, form.failure(), "no drive form: ");
      // The name is looked up in the form fetched just now, so a drive that is no longer listed
      // gives 404.
      const auto answer = kit::AnswerDriveForm(*form, cli::Utf16(*drive));
      if (!answer) return SendError(res, 404, "the drive form has no drive of that name");
      if (!askToCarve()) return SendError(res, 502, "the parse engine did not take the carving");
      log_.Opening(u"");
      if (const auto opened = session_->OpenDrive(*answer); !opened) return SendFailure(res, Opening(opened));
      return SendJson(res, Json{{"phase", "parsing"}});
    }
    SendError(res, 400, "name a \"path\" or a \"drive\"");
  });

  s.Post("/api/drives", [this](const Request&, Response& res) {
    // The same mutex as for openings, so the drive form is not asked for while another tab is
    // opening a source.
    std::lock_guard opening(openingMutex_);
    const auto form = session_->DriveForm();
    if (!form) return SendFailure(res, form.failure(), "no drive form: ");
    SendJson(res, Json{{"drives", DriveRowsJson(kit::DriveRows(*form), host_)}});
  });

  s.Get("/api/folders", [this](const Request& req, Response& res) {
    const auto id = NumberParam(req, "id");
    if (!id) return SendError(res, 400, "id is a number (1: the volumes)");
    const auto folders = session_->Folders(*id);
    if (!folders) return SendFailure(res, folders.failure());
    Json list = Json::array();
    for (const kit::BrowseEntry& e : *folders) list.push_back(EntryJson(e));
    // Just the top level lists volumes, so the engine is not asked for ordinary folders.
    if (*id == abi::kListingTopLevel) AddVolumeFacts(list);
    SendJson(res, Json{{"id", *id}, {"folders", list}});
  });

  s.Get("/api/items", [this](const Request& req, Response& res) {
    const auto id = NumberParam(req, "id");
    if (!id) return SendError(res, 400, "id is a number");
    ItemQuery query;
    query.offset = NumberParam(req, "offset").value_or(0);
    // No limit given means 200 rows, and a limit of 5000 is cut to 1000.
    query.limit = std::min<size_t>(NumberParam(req, "limit").value_or(200), kLargestPage);
    const auto sort = SortKeyNamed(req.get_param_value("sort"));
    if (!sort) return SendError(res, 400, "sort by id, name, extension, size, created, modified or attributes");
    query.sort = *sort;
    // Any other value, or none, sorts upwards.
    query.descending = req.get_param_value("order") == "desc";
    query.nameFilter = cli::Utf16(req.get_param_value("filter"));
    query.deletedOnly = req.get_param_value("deleted") == "1";
    // The second argument is how many files are enough for an answer; the session may return
    // before the listing is complete.
    const auto items = session_->Files(*id, Enough(*id, query));
    if (!items) return SendFailure(res, items.failure());
    Json page = ItemPageJson(*items, query);
    page["id"] = *id;
    SendJson(res, page);
  });

  s.Get("/api/details", [this](const Request& req, Response& res) {
    const auto id = NumberParam(req, "id");
    if (!id) return SendError(res, 400, "id is a number (1: the source)");
    const auto answer = session_->Describe(*id);
    if (!answer) return SendFailure(res, answer.failure());
    Json out{{"id", *id}, {"views", ViewsJson(*answer)}};
    // An id that Find does not know still gets its views, just without "object" and
    // "bytesPreview".
    if (const auto e = session_->Find(*id)) {
      out["object"] = EntryJson(*e);
      // Lets the page know beforehand whether asking for the bytes makes sense: a file that is not
      // empty and is smaller than the preview limit.
      out["bytesPreview"] = e->kind == kit::EntryKind::File && e->size > 0 && e->size < kPreviewLimit;
    }
    SendJson(res, out);
  });

  // Gets a file's bytes for a handler. On nullopt the error answer is already written, so the
  // handler must return without touching the response.
  const auto fetch = [this](const Request& req, Response& res) -> std::optional<std::vector<uint8_t>> {
    const auto id = NumberParam(req, "id");
    if (!id) {
      SendError(res, 400, "id is a number");
      return std::nullopt;
    }
    PreviewStore::Fetched got = previews_->Fetch(*id);
    switch (got.refusal) {
      case PreviewStore::Refusal::None: return std::move(got.bytes);
      case PreviewStore::Refusal::NotAFile: SendError(res, 404, got.why); break;
      case PreviewStore::Refusal::TooBig: SendError(res, 413, got.why); break;
      case PreviewStore::Refusal::Busy: SendError(res, 409, got.why); break;
      case PreviewStore::Refusal::Failed: SendError(res, 502, got.why); break;
    }
    return std::nullopt;
  };

  // The helper is captured by value because Route has long returned when a request comes; it holds
  // no more than the server's pointer.
  s.Get("/api/preview/hex", [fetch](const Request& req, Response& res) {
    const auto bytes = fetch(req, res);
    if (!bytes) return;
    // For a file of 100000 bytes length is 100000, shown is 16384 and hex has 32768 digits.
    SendJson(res, Json{{"length", bytes->size()}, {"shown", std::min(bytes->size(), kHexBytes)}, {"hex", HexText(*bytes, kHexBytes)}});
  });

  s.Post("/api/forms/answer", [this](const Request& req, Response& res) {
    const auto body = Body(req);
    // A body that cannot be parsed leaves both values empty, so the one check below covers bad
    // JSON, missing fields and wrong types.
    const auto form = body ? body->Unsigned("form") : std::nullopt;
    const auto command = body ? body->Integer("command") : std::nullopt;
    if (!form || !command) return SendError(res, 400, "send {\"form\": N, \"command\": N}: the form's number and a command of its buttons");
    // An answer to a form can move an opening along, so it waits for the same mutex.
    std::lock_guard opening(openingMutex_);
    if (const auto answered = session_->AnswerForm(*form, *command); !answered) return SendFailure(res, answered.failure());
    SendJson(res, Json{{"answered", true}});
  });

  s.Post("/api/output/check", [this](const Request& req, Response& res) {
    const auto body = Body(req);
    const auto text = body ? body->Text("path") : std::nullopt;
    if (!text) return SendError(res, 400, "send {\"path\": \"…\"}: the output folder's full path");
    const fs::path path(cli::Utf16(*text));
    const std::string refusal = OutputFolderRefusal(path, session_->sourceName());
    std::error_code ec;
    // A refused folder is still a successful answer: the page reads "ok" and shows the words.
    // Nothing is created here.
    SendJson(res, Json{{"ok", refusal.empty()}, {"words", refusal}, {"exists", fs::is_directory(path, ec)}});
  });

  s.Post("/api/recover", [this](const Request& req, Response& res) {
    const auto body = Body(req);
    // The body is dereferenced further down, so status 0 has to mean that there was a readable
    // one.
    const RecoveryRequest asked = ReadRecoveryRequest(body, *session_);
    if (asked.status != 0) return SendError(res, asked.status, asked.why);
    const std::optional<bool> sameDisk = body->Flag("sameDisk", false);
    if (!sameDisk) return SendError(res, 400, "\"sameDisk\" is true or false");
    // Writing onto the source's disk overwrites what is to be recovered: only when asked.
    const fs::path outDir(cli::Utf16(asked.out));
    if (!*sameDisk && os::FolderLiesOnSource(outDir.u16string(), session_->sourceName()))
      return SendError(res, 409, "the output folder " + asked.out + " lies on the source's own disk: choose another disk "
                                 "(\"sameDisk\": true goes on anyway)");
    std::string why;
    // Start only sets the recovery going. /api/state tells whether it still runs and how the last
    // one ended.
    if (!recoveries_->Start(outDir, asked.ids, &why)) return SendError(res, 409, why);
    SendJson(res, Json{{"started", true}});
  });

  s.Post("/api/recover/cancel", [this](const Request&, Response& res) {
    SendJson(res, Json{{"cancelled", recoveries_->Cancel()}});
  });

  s.Get("/api/log", [this](const Request&, Response& res) {
    const std::optional<std::string> text = log_.Text();
    if (!text) return SendError(res, 404, "no log yet: the plug-in writes it once a source is open");
    res.set_content(*text, "text/plain; charset=utf-8");
  });

  s.Get("/api/report", [this](const Request&, Response& res) {
    const auto report = recoveries_->LastReport();
    // The report is tested on its own as well, because an ifstream that was never opened does not
    // count as failed.
    std::ifstream in = report ? std::ifstream(*report, std::ios::binary) : std::ifstream();
    if (!report || !in) return SendError(res, 404, "no report yet");
    std::ostringstream text;
    text << in.rdbuf();
    // Shown as text, never run as a page.
    res.set_content(text.str(), "text/plain; charset=utf-8");
  });

  // These add further routes to the same server, so the guard above stands before them too.
  RoutePlanning(s);
  RouteGallery(s);
  RouteLocalFolders(s);
}

}  // namespace salvor::web
