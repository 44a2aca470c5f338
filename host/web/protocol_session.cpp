/*
 * Turns the plug-in's stream of queries into listings that many request threads can wait on. Take
 * stores each decoded answer under mutex_ and wakes the waiters through changed_; a request marks
 * what it asks for, releases the lock, posts its queries and then waits until the stored state
 * satisfies it. No post is made with mutex_ held, since Take needs that lock to store the answer.
 * A session opens one source in its life, and listing, describing and recovering are refused until
 * the phase is Ready.
 */
#include "protocol_session.h"

#include <algorithm>
#include <any>

#include "abi/query_types.h"
#include "kit/drive_form_answer.h"
#include "kit/item_fields.h"
#include "kit/posted_cancel.h"
#include "kit/posted_ids.h"
#include "kit/posted_init.h"
#include "kit/posted_recover.h"
#include "kit/posted_text.h"
#include "kit/posted_user_form.h"

namespace salvor::web {
namespace {

constexpr uint64_t kTopLevel = 1;  // the top-layer marker's own id: the volumes' parent
// Folders whose deleted mark is asked one by one (a 22 each): a folder of more sub-folders
// leaves the rest unmarked rather than keep the tree waiting.
constexpr size_t kMarkedFoldersLimit = 500;

bool IsDeleted(std::u16string_view attributes) { return attributes.find(u"DELETED") != std::u16string_view::npos; }

// The attributes row of a node's property table, if it has one.
std::optional<std::u16string> AttributesRow(const kit::DataInfo& info) {
  // The label in a property table ends in a colon, unlike the "Attributes" field of a file item
  // that TakeItem reads.
  for (const kit::Data& view : info.views)
    for (const auto& row : view.table.rows)
      if (row.size() >= 2 && row[0] == u"Attributes:") return row[1];
  return std::nullopt;
}

// These words go out in the "phase" event and in phaseWords. The open methods announce "parsing"
// as a literal, so the two spellings must stay the same.
const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Idle: return "idle";
    case Phase::Parsing: return "parsing";
    case Phase::Ready: return "ready";
    case Phase::NothingToRecover: return "nothing";
    case Phase::EngineFailed: return "engine-failed";
    case Phase::Failed: return "failed";
  }
  return "failed";
}

}  // namespace

ProtocolSession::ProtocolSession(kit::PluginHost& host, Announce announce) : host_(host), announce_(std::move(announce)) {
  kit::InstallRecordDecoders(host_);
  host_.KeepReceived(false);
  for (int32_t type : kit::DecodedQueryTypes())
    host_.SetResponder(type, [this](void*, const kit::QuerySnapshot& q) {
      Take(q);
      return kit::PluginHost::Disposition::SetDone;
    });
}

// The responders capture `this`, so they are taken out before the members they write to are
// destroyed.
ProtocolSession::~ProtocolSession() {
  for (int32_t type : kit::DecodedQueryTypes()) host_.SetResponder(type, nullptr);
}

// Stores one answer under the lock, and collects the closing callback and the progress and form
// events to run after it is released, so that these may call back into the session. A record of an
// unexpected type gives a null any_cast and changes nothing.
void ProtocolSession::Take(const kit::QuerySnapshot& q) {
  const std::any& r = q.record;
  std::vector<std::pair<std::string, Json>> told;
  std::function<void(const kit::UserForm&)> closeRecovery;
  std::optional<kit::UserForm> closingForm;
  {
    std::lock_guard lock(mutex_);
    switch (q.type) {
      case query_type::kNode:
        if (const auto* node = std::any_cast<kit::NodeInfo>(&r)) TakeNode(*node);
        break;
      case query_type::kItem:
      case query_type::kItemUntagged:
        if (const auto* item = std::any_cast<kit::ItemInfo>(&r)) TakeItem(*item);
        break;
      case query_type::kNodesReaded:
        // The end marker may come before any node of its folder; operator[] then creates the state
        // with its counts still at -1.
        if (const auto* id = std::any_cast<kit::ObjID>(&r)) folders_[id->own.id].foldersClosed = true;
        break;
      case query_type::kItemsReaded:
        if (const auto* id = std::any_cast<kit::ObjID>(&r)) folders_[id->own.id].filesClosed = true;
        break;
      case query_type::kSubCnt:
        if (const auto* c = std::any_cast<kit::CountAnswer>(&r)) folders_[c->request.own.id].folderCount = c->count;
        break;
      case query_type::kItemsCnt:
        if (const auto* c = std::any_cast<kit::CountAnswer>(&r)) folders_[c->request.own.id].fileCount = c->count;
        break;
      case query_type::kDataNode:
      case query_type::kDataItem:
        if (const auto* d = std::any_cast<kit::DataAnswer>(&r)) {
          // Stored even when the table has no attributes row: Folders waits for this entry, not
          // for the mark, so such a folder ends the wait with its deleted state unknown.
          described_[{q.type, d->request.own.id}] = d->answer;
          auto it = objects_.find(d->request.own.id);
          if (q.type == query_type::kDataNode && it != objects_.end() && it->second.kind == ObjectKind::Folder)
            if (const auto attributes = AttributesRow(d->answer)) {
              it->second.attributes = *attributes;
              it->second.deleted = IsDeleted(*attributes);
            }
        }
        break;
      case query_type::kUserForm:
      case query_type::kUserFormDeffered:
        if (const auto* form = std::any_cast<kit::UserForm>(&r)) {
          // While a recovery is awaited, the first form other than the drive form is taken as its
          // end. The callback is moved out and cleared under the lock, so it runs once, and the
          // form never enters forms_.
          if (recoveryClosed_ && form->idDialog != kit::kDriveFormDialog) {
            closeRecovery = std::move(recoveryClosed_);
            recoveryClosed_ = nullptr;
            closingForm = *form;
          } else {
            TakeForm(q, *form);
            if (form->idDialog != kit::kDriveFormDialog) told.emplace_back("forms", Json::object());
          }
        }
        break;
      case query_type::kNotify:
        if (const auto* notice = std::any_cast<kit::Notify>(&r)) TakeNotice(q, *notice);
        break;
      case query_type::kProgress:
      case query_type::kShortStatus:
        if (const auto* p = std::any_cast<kit::Progress>(&r))
          told.emplace_back("progress", Json{{"percent", p->percent}, {"action", Utf8Shown(p->action)}});
        break;
      case query_type::kProgressEx:
        if (const auto* p = std::any_cast<kit::ProgressEx>(&r))
          told.emplace_back("progress",
                            Json{{"percent", p->progress.percent}, {"action", Utf8Shown(p->progress.action)}});
        break;
      default:
        break;
    }
  }
  // Every query wakes all waiters, and each of them tests its own condition again under the lock.
  changed_.notify_all();
  if (closeRecovery) closeRecovery(*closingForm);
  if (announce_)
    for (const auto& [event, json] : told) announce_(event, json);
}

void ProtocolSession::TakeNode(const kit::NodeInfo& node) {
  const uint64_t id = node.info.id.own.id;
  const uint64_t parent = node.info.id.parent.id;
  if (objects_.count(id) != 0) return;  // answered twice (a retried request)
  ObjectEntry& e = objects_[id];
  e.id = node.info.id;
  // Type 0 marks a volume. Volumes are set to not deleted below, while a folder's mark stays empty
  // until its property table arrives.
  e.kind = node.type == 0 ? ObjectKind::Volume : ObjectKind::Folder;
  e.parent = parent;
  e.name = node.name;
  e.hasFolders = node.list_mode != 0;
  e.hasFiles = node.count_type != 0;
  if (e.kind == ObjectKind::Volume) e.deleted = false;
  folders_[parent].folders.push_back(id);
}

void ProtocolSession::TakeItem(const kit::ItemInfo& item) {
  const uint64_t id = item.info.id.own.id;
  // A repeated file must not be listed twice: with a count of 3, files A, A, B would otherwise
  // look complete before C arrived.
  if (objects_.count(id) != 0) return;
  ObjectEntry& e = objects_[id];
  e.id = item.info.id;
  e.kind = ObjectKind::File;
  e.parent = item.info.id.parent.id;
  e.name = item.text;
  if (const kit::Field* f = kit::FieldNamed(item, u"Extension")) e.extension = f->text;
  // The text is kept for display and the parsed number for comparisons such as the preview limit.
  // Without this field the size stays 0.
  if (const kit::Field* f = kit::FieldNamed(item, u"Size, bytes")) {
    e.sizeText = f->text;
    e.size = kit::SizeOfGroupedText(f->text);
  }
  if (const kit::Field* f = kit::FieldNamed(item, u"Attributes")) e.attributes = f->text;
  if (const kit::Field* f = kit::FieldNamed(item, u"Created")) e.created = f->text;
  // A file's mark is known at once from its own fields, so files need no extra query as folders
  // do.
  e.deleted = IsDeleted(e.attributes);
  folders_[e.parent].files.push_back(id);
}

// The drive form only answers DriveForm and replaces the one before it. Any other form is queued
// under a number that is never reused, so an old number cannot reach a newer form. A "qNdrForm"
// does both: it ends the parse and is still queued for the page.
void ProtocolSession::TakeForm(const kit::QuerySnapshot& q, const kit::UserForm& form) {
  if (form.idDialog == kit::kDriveFormDialog) {
    driveForm_ = form;
    return;
  }
  if (q.name == u"qNdrForm") SetPhase(Phase::NothingToRecover, "nothing to recover: the parse found no data in the source");
  forms_.push_back({nextForm_++, q.name, form});
}

void ProtocolSession::TakeNotice(const kit::QuerySnapshot& q, const kit::Notify& notice) {
  if (q.name == u"qParseCompleate") SetPhase(Phase::Ready, "");
  else if (q.name == u"qNodataToRecover" || q.name == u"qNdrWithWorm")
    SetPhase(Phase::NothingToRecover, "nothing to recover: the parse found no data in the source");
  // The plain notice with code 1 and type 3: the format library could not be loaded.
  else if (q.name == u"qNotify" && notice.code == 1 && notice.type == 3)
    SetPhase(Phase::EngineFailed, "the parse engine could not be loaded, or it does not recognise the source");
  // The notice with 2 and 3 closes the root layer.
  else if (notice.code == 2 && notice.type == 3)
    rootClosed_ = true;
}

// Runs with mutex_ held, from Take. The announce callback must therefore not call a session method
// that locks it, or the plug-in's thread would block on itself.
void ProtocolSession::SetPhase(Phase phase, const std::string& words) {
  // The first outcome of a parse is its outcome; a later notice does not undo it.
  if (phase_ != Phase::Parsing) return;
  phase_ = phase;
  phaseWords_ = words;
  if (announce_) announce_("phase", Json{{"phase", PhaseName(phase)}, {"words", words}});
}

Phase ProtocolSession::phase() const {
  std::lock_guard lock(mutex_);
  return phase_;
}

// The words follow the name only when there are some: a ready session gives just "ready", a
// refused source "failed: the plug-in refused the source".
std::string ProtocolSession::phaseWords() const {
  std::lock_guard lock(mutex_);
  return std::string(PhaseName(phase_)) + (phaseWords_.empty() ? "" : ": " + phaseWords_);
}

std::u16string ProtocolSession::sourceName() const {
  std::lock_guard lock(mutex_);
  return source_;
}

// The test and the change share one lock, so of two simultaneous requests only one starts a parse.
// Nothing sets the phase back to Idle, so a failed open also uses up the session.
bool ProtocolSession::Opening(std::string* why) {
  std::lock_guard lock(mutex_);
  if (phase_ != Phase::Idle) {
    *why = "a source is open already: start salvor serve again for another one";
    return false;
  }
  phase_ = Phase::Parsing;
  return true;
}

bool ProtocolSession::OpenSource(const std::u16string& path, std::string* why) {
  if (!Opening(why)) return false;
  {
    std::lock_guard lock(mutex_);
    source_ = path;
  }
  // Announced before the post, so that "parsing" reaches the page ahead of any outcome the parse
  // reports.
  if (announce_) announce_("phase", Json{{"phase", "parsing"}, {"words", ""}});
  // A host shows the source as the root of its tree first; the plug-in keeps the path
  // for the source's description.
  host_.Post(query_type::kTreeRoot, kit::PostedText(path));
  kit::Init init;
  init.fname = path;
  if (host_.Post(query_type::kInit, kit::PostedInit(init)) != 0) {
    std::lock_guard lock(mutex_);
    // Set directly rather than through SetPhase, so no event is sent: the caller gets the refusal
    // through `why`.
    phase_ = Phase::Failed;
    phaseWords_ = *why = "the plug-in refused the source";
    return false;
  }
  return true;
}

std::optional<kit::UserForm> ProtocolSession::DriveForm(std::chrono::milliseconds wait, std::string* why) {
  std::unique_lock lock(mutex_);
  // Clears the form of an earlier request, which would otherwise satisfy the wait before the
  // plug-in has answered this one.
  driveForm_.reset();
  lock.unlock();
  host_.Post(query_type::kOpenDiscForm, nullptr);
  lock.lock();
  if (!WaitFor(lock, wait, [&] { return driveForm_.has_value(); }, why)) return std::nullopt;
  return driveForm_;
}

// Follows the same steps as OpenSource but sets no source name, so sourceName stays empty for a
// drive.
bool ProtocolSession::OpenDrive(const kit::UserForm& answer, std::string* why) {
  if (!Opening(why)) return false;
  if (announce_) announce_("phase", Json{{"phase", "parsing"}, {"words", ""}});
  if (host_.Post(query_type::kOpenDisc, kit::PostedUserForm(answer)) != 0) {
    std::lock_guard lock(mutex_);
    phase_ = Phase::Failed;
    phaseWords_ = *why = "the plug-in refused the drive";
    return false;
  }
  return true;
}

// The caller must hold the lock. It is released while sleeping, which lets Take store answers, and
// is held again whenever `done` runs and on return. The time limit is for one call: Folders waits
// twice and can take up to double its `wait`.
bool ProtocolSession::WaitFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait,
                              const std::function<bool()>& done, std::string* why) {
  if (changed_.wait_for(lock, wait, done)) return true;
  *why = "the plug-in did not answer in time";
  return false;
}

std::optional<std::vector<ObjectEntry>> ProtocolSession::Folders(uint64_t folder, std::chrono::milliseconds wait,
                                                               std::string* why) {
  std::unique_lock lock(mutex_);
  if (phase_ != Phase::Ready) {
    *why = "no source is open";
    return std::nullopt;
  }
  if (folder != kTopLevel && (objects_.count(folder) == 0 || objects_[folder].kind == ObjectKind::File)) {
    *why = "no folder with that id";
    return std::nullopt;
  }
  FolderState& state = folders_[folder];
  if (!state.foldersAsked) {
    // Set before the lock is released, so that a second request for the same folder only waits. It
    // stays set after a timeout: a later call picks up the answers that came in meanwhile instead
    // of posting again.
    state.foldersAsked = true;
    const bool top = folder == kTopLevel;
    const kit::ObjID id = top ? kit::TopLayerMarker() : objects_[folder].id;
    lock.unlock();
    // The root layer closes with a notice that may overtake its nodes: the count says
    // how many to wait for.
    if (top) host_.Post(query_type::kRootLayer, nullptr);
    else host_.Post(query_type::kSubLayer, kit::PostedObjID(id));
    host_.Post(query_type::kSubCnt, kit::PostedObjID(id));
    lock.lock();
  }
  // Complete means closed, counted and all arrived. With a count of 3 and two nodes here, a closed
  // layer still waits; a count of 0 ends at once with an empty list, while -1 means the count has
  // not been answered.
  const auto listed = [&] {
    const FolderState& s = folders_[folder];
    const bool closed = folder == kTopLevel ? rootClosed_ : s.foldersClosed;
    return closed && s.folderCount >= 0 && s.folders.size() >= static_cast<size_t>(s.folderCount);
  };
  if (!WaitFor(lock, wait, listed, why)) return std::nullopt;

  // Folders carry their deleted mark only in their property table.
  std::vector<kit::ObjID> unmarked;
  {
    FolderState& s = folders_[folder];
    // Starts where the last call stopped, so no folder is asked twice. With 700 sub-folders the
    // first 500 are asked and attributesAsked becomes 500; the other 200 keep an unknown mark.
    // Volumes are skipped, as theirs is already set.
    for (size_t i = s.attributesAsked; i < s.folders.size() && i < kMarkedFoldersLimit; ++i)
      if (objects_[s.folders[i]].kind == ObjectKind::Folder) unmarked.push_back(objects_[s.folders[i]].id);
    s.attributesAsked = std::min(s.folders.size(), kMarkedFoldersLimit);
  }
  if (!unmarked.empty()) {
    lock.unlock();
    for (const kit::ObjID& id : unmarked) host_.Post(query_type::kDataNode, kit::PostedObjID(id));
    lock.lock();
  }
  // Looks for the table under the node query type. Describe asks for folders under the item type,
  // so the entry it erases is never one this test relies on.
  const auto marked = [&] {
    const FolderState& s = folders_[folder];
    for (size_t i = 0; i < s.folders.size() && i < kMarkedFoldersLimit; ++i) {
      const ObjectEntry& e = objects_[s.folders[i]];
      if (e.kind == ObjectKind::Folder && described_.count({query_type::kDataNode, e.id.own.id}) == 0) return false;
    }
    return true;
  };
  std::string ignored;
  WaitFor(lock, wait, marked, &ignored);  // unmarked folders stay unknown

  std::vector<ObjectEntry> found;
  for (uint64_t id : folders_[folder].folders) found.push_back(objects_[id]);
  return found;
}

// Unlike Folders, running out of time is no failure here: the files that have arrived are
// returned, and `complete` tells whether more are to come.
std::optional<ItemsSnapshot> ProtocolSession::Items(uint64_t folder, size_t enough, std::chrono::milliseconds wait,
                                                    std::string* why) {
  std::unique_lock lock(mutex_);
  if (phase_ != Phase::Ready) {
    *why = "no source is open";
    return std::nullopt;
  }
  const auto it = objects_.find(folder);
  if (it == objects_.end() || it->second.kind == ObjectKind::File) {
    *why = "no folder with that id";
    return std::nullopt;
  }
  FolderState& state = folders_[folder];
  if (!state.filesAsked) {
    state.filesAsked = true;
    const kit::ObjID id = it->second.id;
    lock.unlock();
    host_.Post(query_type::kItems, kit::PostedObjID(id));
    host_.Post(query_type::kItemsCnt, kit::PostedObjID(id));
    lock.lock();
  }
  const auto complete = [&] {
    const FolderState& s = folders_[folder];
    return s.filesClosed && s.fileCount >= 0 && s.files.size() >= static_cast<size_t>(s.fileCount);
  };
  std::string ignored;
  // With 1000 files expected and `enough` at 200, this returns once 200 are listed, with
  // `complete` false. A folder of 50 files returns when all 50 are in and the layer is closed.
  WaitFor(lock, wait, [&] { return complete() || folders_[folder].files.size() >= enough; }, &ignored);
  ItemsSnapshot snapshot;
  const FolderState& s = folders_[folder];
  snapshot.items.reserve(s.files.size());
  // The pointers are read after the lock is released. That holds because map nodes do not move, no
  // entry is erased, and Take changes only folders after their creation. A container that moves
  // its elements would break it.
  for (uint64_t id : s.files) snapshot.items.push_back(&objects_[id]);
  snapshot.expected = s.fileCount;
  snapshot.complete = complete();
  return snapshot;
}

std::optional<ObjectEntry> ProtocolSession::Find(uint64_t id) const {
  std::lock_guard lock(mutex_);
  const auto it = objects_.find(id);
  if (it == objects_.end()) return std::nullopt;
  return it->second;
}

std::optional<kit::DataInfo> ProtocolSession::Describe(uint64_t id, std::chrono::milliseconds wait, std::string* why) {
  std::unique_lock lock(mutex_);
  if (phase_ != Phase::Ready) {
    *why = "no source is open";
    return std::nullopt;
  }
  kit::ObjID request;
  int32_t type = query_type::kDataNode;
  if (id == kTopLevel) {
    // The top-layer marker with a parent of 0 describes the source itself.
    request = kit::TopLayerMarker();
  } else {
    const auto it = objects_.find(id);
    if (it == objects_.end()) {
      *why = "no object with that id";
      return std::nullopt;
    }
    request = it->second.id;
    if (it->second.kind != ObjectKind::Volume) type = query_type::kDataItem;
  }
  // The same pair of query type and id under which Take files the answer. The old answer is erased
  // first, so the wait ends on a fresh one.
  const std::pair<int32_t, uint64_t> key{type, id};
  described_.erase(key);
  lock.unlock();
  host_.Post(type, kit::PostedObjID(request));
  lock.lock();
  if (!WaitFor(lock, wait, [&] { return described_.count(key) != 0; }, why)) return std::nullopt;
  return described_[key];
}

bool ProtocolSession::StartRecovery(const std::u16string& outDir, const std::vector<kit::ObjID>& ids,
                                    std::function<void(const kit::UserForm&)> closed, std::string* why) {
  {
    std::lock_guard lock(mutex_);
    if (phase_ != Phase::Ready) {
      *why = "no source is open";
      return false;
    }
    // Installed before the post, because the closing form may arrive before Post returns. It
    // replaces any earlier callback, so callers must keep to one recovery at a time.
    recoveryClosed_ = std::move(closed);
  }
  if (host_.Post(query_type::kRecover, kit::PostedRecover({outDir, ids, {}})) != 0) {
    std::lock_guard lock(mutex_);
    recoveryClosed_ = nullptr;
    *why = "the plug-in refused the recovery";
    return false;
  }
  return true;
}

// Leaves the closing callback in place, so a form that ends the cancelled run still reaches it.
void ProtocolSession::CancelRecovery() {
  // The recovery's stop, not the parse's: the tree stays open for browsing.
  host_.Post(query_type::kCancel, kit::PostedCancel({1, 0}));
}

// Take may already have moved the callback out and be about to run it, so it can still be called
// after this returns. Whatever it captures must outlive the wait.
void ProtocolSession::ForgetRecovery() {
  std::lock_guard lock(mutex_);
  recoveryClosed_ = nullptr;
}

std::vector<PendingForm> ProtocolSession::PendingForms() const {
  std::lock_guard lock(mutex_);
  return forms_;
}

bool ProtocolSession::AnswerForm(uint64_t number, int32_t command, std::string* why) {
  std::unique_lock lock(mutex_);
  const auto it = std::find_if(forms_.begin(), forms_.end(), [&](const PendingForm& f) { return f.number == number; });
  if (it == forms_.end()) {
    *why = "no such form (answered already?)";
    return false;
  }
  if (command != 0) {
    // Only a command one of its own buttons carries: the page chooses, it does not invent.
    const bool offered = std::any_of(it->form.controls.begin(), it->form.controls.end(),
                                     [&](const kit::Control& c) { return c.cmd == command; });
    if (!offered) {
      *why = "that form has no button with this command";
      return false;
    }
  }
  // Removed under the lock before posting, so of two answers to the same form the second finds
  // nothing and is refused.
  forms_.erase(it);
  lock.unlock();
  // The button's command is itself the query type that is posted, with no payload. Dismissing with
  // 0 posts nothing, but still announces the changed list.
  if (command != 0) host_.Post(command, nullptr);
  if (announce_) announce_("forms", Json::object());
  return true;
}

}  // namespace salvor::web
