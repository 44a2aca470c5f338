/*
 * Keeps a model of one parsed source, filled from the plug-in's answers, and offers blocking calls
 * over it. Answers reach Take through the responders the constructor sets; it stores them under
 * mutex_, counts them in news_ and wakes whoever sits in WaitFor. A host opens a source or a
 * drive, awaits the parse, then lists, describes or recovers, which needs the phase Ready. With
 * the listing extension, folder contents come from direct calls in ListPage instead of posted
 * queries, and land in the same objects_ and folders_ maps. Queries are posted with mutex_
 * released, since the answers need it.
 */
#include "kit/browse_session.h"

#include <algorithm>
#include <any>

#include "abi/attribute_words.h"
#include "abi/m_cancel.h"
#include "abi/protocol_numbers.h"
#include "abi/query_types.h"
#include "kit/item_fields.h"
#include "kit/posted_cancel.h"
#include "kit/posted_ids.h"
#include "kit/posted_init.h"
#include "kit/posted_recover.h"
#include "kit/posted_text.h"
#include "kit/posted_user_form.h"

namespace salvor::kit {
namespace {

constexpr uint64_t kTopLevel = abi::kListingTopLevel;  // the top-layer marker's own id
constexpr auto kPollSlice = std::chrono::milliseconds(100);
// Children read from the extension in one call: a first screen comes at once, the rest
// follows in calls of this size.
constexpr uint32_t kListingPage = 16384;
constexpr uint64_t kAllBits = ~0ull;

BrowseFailure Failure(BrowseError error, std::string why) { return {error, std::move(why)}; }

bool IsDeleted(std::u16string_view attributes) { return abi::HasAttributeWord(attributes, abi::kAttributeDeleted); }
bool IsCarved(std::u16string_view attributes) { return abi::HasAttributeWord(attributes, abi::kAttributeCarved); }

bool AsksAboutOrphanedFolders(const UserForm& form) {
  for (const Control& c : form.controls)
    if (c.cmd == query_type::kSearchOrphaned || c.cmd == query_type::kNoSearchOrphaned) return true;
  return false;
}

// A row of a node's property table by its label, if it has one.
std::optional<std::u16string> TableRow(const DataInfo& info, std::u16string_view label) {
  // The first row with this label wins, in the order of the views; a row with fewer than two cells
  // has no value to give and is passed over.
  for (const Data& view : info.views)
    for (const auto& row : view.table.rows)
      if (row.size() >= 2 && row[0] == label) return row[1];
  return std::nullopt;
}

EntryKind KindOf(int32_t kind) {
  switch (kind) {
    case abi::kListedVolume: return EntryKind::Volume;
    case abi::kListedFile: return EntryKind::File;
    // A kind this code does not know is treated as a folder.
    default: return EntryKind::Folder;
  }
}

uint32_t ProtocolKind(EntryKind kind) {
  switch (kind) {
    case EntryKind::Volume: return abi::kListedVolume;
    case EntryKind::File: return abi::kListedFile;
    case EntryKind::Folder: return abi::kListedFolder;
  }
  return abi::kListedFolder;
}

std::u16string TextOf(const char16_t* text) { return text == nullptr ? std::u16string() : std::u16string(text); }

// Collect adds one entry and six texts together, so entry i owns texts 6*i to 6*i+5: entry 2 has
// 12 to 17. ListPage picks them by that place (name, extension, size, attributes, created,
// modified), so the order in Collect and the indexes there must change together.
struct ListingSink {
  std::vector<abi::ListedEntry> entries;
  std::vector<std::u16string> texts;  // six per entry: the callback's texts die with it
};

void SALVOR_CDECL Collect(void* cookie, const abi::ListedEntry* entry) {
  auto* sink = static_cast<ListingSink*>(cookie);
  // A structure shorter than ours would be read past its end, so the entry is dropped. A longer
  // one passes, and the copy leaves out its tail.
  if (entry == nullptr || entry->structSize < sizeof(abi::ListedEntry)) return;
  sink->entries.push_back(*entry);
  for (const char16_t* text : {entry->name, entry->extension, entry->sizeText, entry->attributes, entry->created,
                               entry->modified})
    sink->texts.push_back(TextOf(text));
}

}  // namespace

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

std::string PhaseWords(Phase phase) {
  switch (phase) {
    case Phase::NothingToRecover: return "nothing to recover: the parse found no data in the source";
    case Phase::EngineFailed: return "the parse engine could not be loaded, or it does not recognise the source";
    default: return "";
  }
}

// Buttons and empty controls do not count as texts. "Recovered " is accepted at the start of the
// first text alone, while the other phrase may stand anywhere in any text looked at: a form whose
// second text begins with "Recovered " ends as Other.
RecoveryEnding EndingOf(const UserForm& closing) {
  // The plug-in's own texts: the message form of a finished recovery starts with the
  // first, the one of an output it could not write holds the second.
  constexpr std::u16string_view kRecovered = u"Recovered ";
  constexpr std::u16string_view kCannotWrite = u"cannot be written";
  bool first = true;
  for (const Control& c : closing.controls) {
    if (c.type == abi::kControlKindButton || c.text.empty()) continue;
    if (first && c.text.starts_with(kRecovered)) return RecoveryEnding::Recovered;
    if (c.text.find(kCannotWrite) != std::u16string::npos) return RecoveryEnding::CannotWrite;
    first = false;
  }
  return RecoveryEnding::Other;
}

BrowseSession::BrowseSession(PluginHost& host, BrowseSessionOptions options)
    : host_(host), options_(std::move(options)) {
  // Whether listFolder_ is null decides the road for the whole session: Folders, Files, Prefetch,
  // Snapshot and FillModifiedDates test it.
  if (options_.useListingExtension) listFolder_ = host_.ExportAs<abi::ListFolderFn>(abi::kExportListFolder);
  InstallRecordDecoders(host_);
  host_.KeepReceived(false);
  // The responders hold the gate, not the session, so one that runs late finds a null session
  // instead of a destroyed one. `running` counts the calls that are inside Take.
  gate_ = std::make_shared<Gate>();
  gate_->session = this;
  for (int32_t type : DecodedQueryTypes())
    host_.SetResponder(type, [gate = gate_](void*, const QuerySnapshot& q) {
      BrowseSession* session;
      {
        std::lock_guard lock(gate->mutex);
        session = gate->session;
        if (session == nullptr) return PluginHost::Disposition::SetDone;
        ++gate->running;
      }
      // Called without the gate's mutex, so several answers may be in Take at once and a callback
      // made from there does not block the others; the count raised above keeps the session alive
      // meanwhile.
      session->Take(q);
      std::lock_guard lock(gate->mutex);
      if (--gate->running == 0) gate->idle.notify_all();
      return PluginHost::Disposition::SetDone;
    });
}

// The order matters: the responders are withdrawn, the null session turns back those already on
// their way, and the wait lets those inside Take finish. A callback that Take makes must therefore
// not destroy the session, or it would wait for itself.
BrowseSession::~BrowseSession() {
  for (int32_t type : DecodedQueryTypes()) host_.SetResponder(type, nullptr);
  std::unique_lock lock(gate_->mutex);
  gate_->session = nullptr;
  gate_->idle.wait(lock, [&] { return gate_->running == 0; });
}

// Runs on whatever thread delivers the answer. Under the lock it only records, and sets aside what
// the host must be told; the callbacks follow after the lock is released, so they may call back
// into the session.
void BrowseSession::Take(const QuerySnapshot& q) {
  const std::any& r = q.record;
  std::function<void(const UserForm&)> closeRecovery;
  std::optional<UserForm> closingForm;
  bool formsChanged = false;
  std::optional<Progress> progress;
  Phase before;
  Phase after;
  {
    std::lock_guard lock(mutex_);
    before = phase_;
    // Counted for any answer, even one the switch ignores: WaitFor takes it as a sign that the
    // plug-in is alive.
    ++news_;
    switch (q.type) {
      case query_type::kNode:
        if (const auto* node = std::any_cast<NodeInfo>(&r)) TakeNode(*node);
        break;
      case query_type::kItem:
      case query_type::kItemUntagged:
        if (const auto* item = std::any_cast<ItemInfo>(&r)) TakeItem(*item);
        break;
      case query_type::kNodesReaded:
        // The closing mark and the count may come before the nodes they speak of, or for a folder
        // not seen yet; the map then creates its state. That is why the listings compare the count
        // with what has arrived rather than trust the mark alone.
        if (const auto* id = std::any_cast<ObjID>(&r)) folders_[id->own.id].foldersClosed = true;
        break;
      case query_type::kItemsReaded:
        if (const auto* id = std::any_cast<ObjID>(&r)) folders_[id->own.id].filesClosed = true;
        break;
      case query_type::kSubCnt:
        if (const auto* c = std::any_cast<CountAnswer>(&r)) folders_[c->request.own.id].folderCount = c->count;
        break;
      case query_type::kItemsCnt:
        if (const auto* c = std::any_cast<CountAnswer>(&r)) folders_[c->request.own.id].fileCount = c->count;
        break;
      case query_type::kDataNode:
      case query_type::kDataItem:
        if (const auto* d = std::any_cast<DataAnswer>(&r)) {
          // Keyed by query type as well as id, so the node table and the item table of one object
          // stay apart. A later answer replaces the earlier one.
          described_[{q.type, d->request.own.id}] = d->answer;
          const auto it = objects_.find(d->request.own.id);
          // The node table also completes the listing: a folder gets its attributes and deleted
          // mark from it, a file its modified date if it has none yet.
          if (q.type == query_type::kDataNode && it != objects_.end()) {
            BrowseEntry& e = it->second;
            if (e.kind == EntryKind::Folder)
              if (const auto attributes = TableRow(d->answer, abi::kRowAttributes)) {
                e.attributes = *attributes;
                e.deleted = IsDeleted(*attributes);
              }
            if (e.kind == EntryKind::File && e.modified.empty())
              if (const auto modified = TableRow(d->answer, abi::kRowModified)) e.modified = *modified;
          }
        }
        break;
      case query_type::kUserForm:
      case query_type::kUserFormDeffered:
        if (const auto* form = std::any_cast<UserForm>(&r)) {
          // While a recovery is open, the first form other than the drive form is taken as its
          // closing form, whatever its class, and does not join the pending ones. The handler is
          // cleared explicitly because a moved-from std::function has no defined content, and an
          // empty one is what lets the next recovery start.
          if (recoveryClosed_ && form->idDialog != abi::kFormDrives) {
            closeRecovery = std::move(recoveryClosed_);
            recoveryClosed_ = nullptr;
            closingForm = *form;
          } else {
            TakeForm(q, *form);
            // The drive form is fetched by DriveForm and is not pending, so the host is not told
            // of a change.
            formsChanged = form->idDialog != abi::kFormDrives;
          }
        }
        break;
      case query_type::kNotify:
        if (const auto* notice = std::any_cast<Notify>(&r)) TakeNotice(q, *notice);
        break;
      case query_type::kProgress:
      case query_type::kShortStatus:
        if (const auto* p = std::any_cast<Progress>(&r)) progress = *p;
        break;
      case query_type::kProgressEx:
        if (const auto* p = std::any_cast<ProgressEx>(&r)) progress = p->progress;
        break;
      default:
        break;
    }
    after = phase_;
  }
  changed_.notify_all();
  if (closeRecovery) closeRecovery(*closingForm);
  if (progress && options_.onProgress) options_.onProgress(progress->percent, progress->action);
  if (before != after && options_.onPhase) options_.onPhase(after, PhaseWords(after));
  if (formsChanged && options_.onForms) options_.onForms();
}

void BrowseSession::TakeNode(const NodeInfo& node) {
  const uint64_t id = node.info.id.own.id;
  const uint64_t parent = node.info.id.parent.id;
  if (objects_.count(id) != 0) return;  // answered twice (a retried request)
  BrowseEntry& e = objects_[id];
  e.id = node.info.id;
  e.kind = node.type == abi::kNodeTypeVolume ? EntryKind::Volume : EntryKind::Folder;
  e.parent = parent;
  e.name = node.name;
  e.hasFolders = node.list_mode != 0;
  e.hasFiles = node.count_type != 0;
  if (e.kind == EntryKind::Volume) e.deleted = false;
  folders_[parent].folders.push_back(id);
}

void BrowseSession::TakeItem(const ItemInfo& item) {
  const uint64_t id = item.info.id.own.id;
  // A second answer for one file is dropped, so its id stands once in `files` and the length of
  // that list can be compared with fileCount.
  if (objects_.count(id) != 0) return;
  BrowseEntry& e = objects_[id];
  e.id = item.info.id;
  // The item answer leaves its own type 0: the request named a file.
  e.id.own.type = ProtocolKind(EntryKind::File);
  e.kind = EntryKind::File;
  e.parent = item.info.id.parent.id;
  e.name = item.text;
  if (const Field* f = FieldNamed(item, abi::kFieldExtension)) e.extension = f->text;
  if (const Field* f = FieldNamed(item, abi::kFieldSize)) {
    e.sizeText = f->text;
    e.size = SizeOfGroupedText(f->text);
  }
  if (const Field* f = FieldNamed(item, abi::kFieldAttributes)) e.attributes = f->text;
  if (const Field* f = FieldNamed(item, abi::kFieldCreated)) e.created = f->text;
  e.deleted = IsDeleted(e.attributes);
  e.carved = IsCarved(e.attributes);
  folders_[e.parent].files.push_back(id);
}

// The drive form has a slot of its own, where a newer one replaces the older. Other forms queue up
// until AnswerForm or AwaitParse removes them, and the one that reports nothing to recover also
// settles the phase.
void BrowseSession::TakeForm(const QuerySnapshot& q, const UserForm& form) {
  if (form.idDialog == abi::kFormDrives) {
    driveForm_ = form;
    return;
  }
  if (q.name == abi::kClassNothingForm) SetPhase(Phase::NothingToRecover);
  // The numbering is not restarted by ResetAfterFailedOpening, so a number kept from a failed
  // opening cannot match a form of the next.
  forms_.push_back({nextForm_++, q.name, form});
}

void BrowseSession::TakeNotice(const QuerySnapshot& q, const Notify& notice) {
  // The class name decides before the notice's code does. The last branch leaves the phase alone:
  // it marks the top layer as closed, which Folders waits for.
  if (q.name == abi::kClassParseComplete) SetPhase(Phase::Ready);
  else if (q.name == abi::kClassNothingToRecover || q.name == abi::kClassNothingWithForm)
    SetPhase(Phase::NothingToRecover);
  // The plain notice of the parse's code: the format library could not be loaded.
  else if (q.name == abi::kClassPlainNotice && notice.code == abi::kNoticeParse && notice.type == abi::kNoticeOutcome)
    SetPhase(Phase::EngineFailed);
  else if (notice.code == abi::kNoticeTopLevelDone && notice.type == abi::kNoticeOutcome)
    rootClosed_ = true;
}

void BrowseSession::SetPhase(Phase phase) {
  // The first outcome of a parse is its outcome; a later notice does not undo it.
  if (phase_ == Phase::Parsing) phase_ = phase;
}

Phase BrowseSession::phase() const {
  std::lock_guard lock(mutex_);
  return phase_;
}

std::string BrowseSession::phaseWords() const {
  std::lock_guard lock(mutex_);
  // A refused opening has words of its own, the other phases have fixed ones or none: the result
  // is "failed: the plug-in refused the source", but plain "ready" without a colon.
  const std::string words = phase_ == Phase::Failed ? failedWords_ : PhaseWords(phase_);
  return std::string(PhaseName(phase_)) + (words.empty() ? "" : ": " + words);
}

std::u16string BrowseSession::sourceName() const {
  std::lock_guard lock(mutex_);
  return source_;
}

// The caller holds the lock; `done` runs under it, and it is released while sleeping. The silence
// is measured from the last answer, not from the start: with a limit of 30 seconds and an answer
// every 20, the wait goes on. `done` is tested first, so a result that is there wins over an
// interruption or a timeout.
BrowseResult<Done> BrowseSession::WaitFor(Lock& lock, const std::function<bool()>& done) {
  uint64_t seen = news_;
  auto quietSince = std::chrono::steady_clock::now();
  for (;;) {
    if (done()) return Done{};
    if (options_.interrupted != nullptr && options_.interrupted->load())
      return Failure(BrowseError::Interrupted, "interrupted");
    const auto now = std::chrono::steady_clock::now();
    if (news_ != seen) {
      seen = news_;
      quietSince = now;
    } else if (now - quietSince >= options_.silence) {
      return Failure(BrowseError::PluginSilent, "the plug-in stopped answering");
    }
    // Sleeps in short slices because setting the interrupt flag wakes nobody. A silence limit
    // below the slice shortens it: with 20 ms the sleep is at most 20 ms, not 100.
    changed_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kPollSlice, options_.silence));
  }
}

// Test and change happen under one lock, so of two callers only one gets through. A failed opening
// is not Idle either: it needs ResetAfterFailedOpening before the next attempt.
BrowseResult<Done> BrowseSession::Opening() {
  std::lock_guard lock(mutex_);
  if (phase_ != Phase::Idle) return Failure(BrowseError::Busy, "a source is open already");
  phase_ = Phase::Parsing;
  return Done{};
}

bool BrowseSession::OpeningFailed(Phase phase) {
  return phase == Phase::Failed || phase == Phase::EngineFailed || phase == Phase::NothingToRecover;
}

// Accepts a failed opening alone, not a running parse or a ready tree. Clearing objects_ ends the
// life of the entries that Entry and Files point to, so the host must drop such pointers first.
BrowseResult<Done> BrowseSession::ResetAfterFailedOpening() {
  {
    std::lock_guard lock(mutex_);
    if (!OpeningFailed(phase_)) return Failure(BrowseError::Busy, "a source is open already");
    phase_ = Phase::Idle;
    source_.clear();
    failedWords_.clear();
    rootClosed_ = false;
    objects_.clear();
    folders_.clear();
    described_.clear();
    forms_.clear();
    driveForm_.reset();
    recoveryClosed_ = nullptr;
  }
  changed_.notify_all();
  if (options_.onForms) options_.onForms();
  if (options_.onPhase) options_.onPhase(Phase::Idle, "");
  return Done{};
}

BrowseResult<Done> BrowseSession::FailOpening(const std::string& why) {
  std::lock_guard lock(mutex_);
  // Set directly, not through SetPhase, so that the refusal also replaces an outcome that a notice
  // reported while the query was being posted.
  phase_ = Phase::Failed;
  failedWords_ = why;
  return Failure(BrowseError::Refused, why);
}

// The phase is Parsing before anything is posted, because SetPhase ignores an outcome that arrives
// in another phase. Success here means that the plug-in took the source; how the parse ended is
// told by AwaitParse.
BrowseResult<Done> BrowseSession::OpenSource(const std::u16string& path) {
  if (auto opening = Opening(); !opening) return opening;
  {
    std::lock_guard lock(mutex_);
    source_ = path;
  }
  if (options_.onPhase) options_.onPhase(Phase::Parsing, "");
  // A host shows the source as the root of its tree first; the plug-in keeps the path
  // for the source's description.
  host_.Post(query_type::kTreeRoot, PostedText(path));
  Init init;
  init.fname = path;
  if (host_.Post(query_type::kInit, PostedInit(init)) != 0) return FailOpening("the plug-in refused the source");
  return Done{};
}

BrowseResult<UserForm> BrowseSession::DriveForm() {
  Lock lock(mutex_);
  // An earlier form is dropped first, or the wait below would be met by it at once.
  driveForm_.reset();
  lock.unlock();
  host_.Post(query_type::kOpenDiscForm, nullptr);
  lock.lock();
  if (auto waited = WaitFor(lock, [&] { return driveForm_.has_value(); }); !waited) return waited.failure();
  return *driveForm_;
}

// Takes the filled-in form that DriveForm returned. No path is recorded, so sourceName() stays
// empty for a drive.
BrowseResult<Done> BrowseSession::OpenDrive(const UserForm& answer) {
  if (auto opening = Opening(); !opening) return opening;
  if (options_.onPhase) options_.onPhase(Phase::Parsing, "");
  if (host_.Post(query_type::kOpenDisc, PostedUserForm(answer)) != 0) return FailOpening("the plug-in refused the drive");
  return Done{};
}

// Waits until the phase leaves Parsing, and on the way answers the question about orphaned folders
// if the options hold a choice. Without one the question stays among the pending forms, for the
// host to answer through AnswerForm.
BrowseResult<Phase> BrowseSession::AwaitParse() {
  Lock lock(mutex_);
  for (;;) {
    std::vector<int32_t> answers;
    // The condition has a side effect: it takes the questions off forms_ and collects their
    // answers. They are posted after the wait, with the lock released, and the loop then waits
    // again since the parse still runs. No answers collected means that the phase has changed.
    const auto settled = WaitFor(lock, [&] {
      if (phase_ != Phase::Parsing) return true;
      if (!options_.searchOrphaned) return false;
      for (auto it = forms_.begin(); it != forms_.end();)
        if (AsksAboutOrphanedFolders(it->form)) {
          answers.push_back(*options_.searchOrphaned ? query_type::kSearchOrphaned : query_type::kNoSearchOrphaned);
          it = forms_.erase(it);
        } else {
          ++it;
        }
      return !answers.empty();
    });
    if (!settled) return settled.failure();
    if (answers.empty()) return phase_;
    lock.unlock();
    for (int32_t answer : answers) host_.Post(answer, nullptr);
    lock.lock();
  }
}

// The unused lock parameter makes callers show that they hold the session's lock while the phase
// is read.
BrowseResult<Done> BrowseSession::Usable(const Lock&) const {
  if (phase_ != Phase::Ready) return Failure(BrowseError::NoSource, "no source is open");
  return Done{};
}

const BrowseEntry* BrowseSession::FolderNamed(uint64_t folder) const {
  const auto it = objects_.find(folder);
  return it == objects_.end() || it->second.kind == EntryKind::File ? nullptr : &it->second;
}

// Builds the same entry from a listed record as TakeNode and TakeItem do from answers, except for
// the texts, which ListPage adds. The identifiers must be complete, because Describe and
// StartRecovery post them back to the plug-in.
void BrowseSession::TakeListed(const abi::ListedEntry& e) {
  if (objects_.count(e.id) != 0) return;
  BrowseEntry& entry = objects_[e.id];
  entry.kind = KindOf(e.kind);
  entry.parent = e.parent;
  // The identifiers the protocol's answers carry: own id, all bits, 0, kind; the
  // parent as the request named it (the root parent for volumes).
  entry.id.own = {e.id, kAllBits, 0, ProtocolKind(entry.kind)};
  if (entry.kind == EntryKind::Volume) {
    entry.id.parent = TopLayerMarker().own;
  } else {
    const auto parent = objects_.find(e.parent);
    // With a parent that is not known yet, its identifier is made up from the id alone, with the
    // kind of a folder.
    entry.id.parent = parent != objects_.end() ? parent->second.id.own : BaseID{e.parent, kAllBits, 0, abi::kListedFolder};
  }
  if (entry.kind == EntryKind::File) entry.size = e.size;
  // The protocol's node records do not say a volume's or folder's list and count modes
  // more exactly than this.
  entry.hasFolders = e.children != 0;
  entry.hasFiles = e.files != 0;
  entry.deleted = entry.kind == EntryKind::Volume ? false : e.deleted != 0;
  entry.carved = e.carved != 0;
  FolderState& state = folders_[e.parent];
  (entry.kind == EntryKind::File ? state.files : state.folders).push_back(e.id);
}

// Fetches one page and merges it. The lock is released during the call, so callers must look at
// the folder's state afresh afterwards. `total` is set on success alone, and `next` moves past the
// last entry delivered; a page without entries leaves it as it was.
BrowseResult<Done> BrowseSession::ListPage(Lock& lock, uint64_t folder, uint32_t what, uint32_t first, uint32_t count,
                                          int32_t* total, uint32_t* next) {
  // Never under the session's lock: the plug-in may hand a query to a responder (which
  // takes it) while it holds the locks the listing needs.
  lock.unlock();
  ListingSink sink;
  int32_t result;
  {
    // One call into the extension at a time. This lock is taken after the session's is released
    // and given back before that is taken again, so the two are not held together here.
    std::lock_guard one(listing_);
    const abi::ListingRequest request{sizeof(abi::ListingRequest), what, folder, first, count};
    result = listFolder_(&request, &Collect, &sink);
  }
  lock.lock();
  if (result == abi::kListingNotFound) return Failure(BrowseError::NotFound, "no folder with that id");
  if (result < 0) return Failure(BrowseError::NoSource, "the plug-in has no parsed tree to list");
  for (size_t i = 0; i < sink.entries.size(); ++i) {
    const abi::ListedEntry& e = sink.entries[i];
    // Asked before TakeListed, which adds the id. An entry known already keeps the texts it has.
    const bool fresh = objects_.count(e.id) == 0;
    TakeListed(e);
    if (fresh) {
      BrowseEntry& entry = objects_[e.id];
      std::u16string* texts = &sink.texts[i * 6];
      // What the protocol's answers carry for each kind, and no more: both roads give
      // one listing.
      entry.name = std::move(texts[0]);
      if (entry.kind == EntryKind::File) {
        entry.extension = std::move(texts[1]);
        entry.sizeText = std::move(texts[2]);
        entry.created = std::move(texts[4]);
        entry.modified = std::move(texts[5]);
      }
      if (entry.kind != EntryKind::Volume) entry.attributes = std::move(texts[3]);
    }
    *next = e.position + 1;
  }
  *total = result;
  return Done{};
}

// Reads the folder to its end once, later calls answer from the maps. With 20000 subfolders the
// first page brings 16384, the second starts at position 16384 and brings the other 3616.
BrowseResult<std::vector<BrowseEntry>> BrowseSession::FoldersThroughExtension(Lock& lock, uint64_t folder) {
  if (!folders_[folder].foldersClosed) {
    int32_t total = 0;
    uint32_t next = 0;
    for (;;) {
      const size_t before = folders_[folder].folders.size();
      if (auto page = ListPage(lock, folder, abi::kListFolders, next, kListingPage, &total, &next); !page)
        return page.failure();
      const size_t now = folders_[folder].folders.size();
      // A page that adds nothing also ends the loop; otherwise a total larger than what the
      // extension delivers would keep it going for ever.
      if (now == before || now >= static_cast<size_t>(total)) break;
    }
    folders_[folder].folderCount = total;
    folders_[folder].foldersClosed = true;
  }
  std::vector<BrowseEntry> found;
  for (uint64_t id : folders_[folder].folders) found.push_back(objects_[id]);
  return found;
}

// Reads no further than `enough` and remembers the position, so a later call goes on from there:
// 100 files asked first and then 250 makes a second request for 150. An `enough` of 0 fetches
// nothing.
BrowseResult<FileListing> BrowseSession::FilesThroughExtension(Lock& lock, uint64_t folder, size_t enough) {
  while (!folders_[folder].listed && folders_[folder].files.size() < enough) {
    FolderState& state = folders_[folder];
    state.filesAsked = true;
    const size_t before = state.files.size();
    uint32_t next = state.nextPosition;
    int32_t total = 0;
    // Large requests are cut into pages: 50000 files take three of 16384 and one of 848.
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(std::max<size_t>(enough - before, 1), kListingPage));
    if (auto page = ListPage(lock, folder, abi::kListFiles, next, count, &total, &next); !page) return page.failure();
    FolderState& after = folders_[folder];  // the map may have grown meanwhile; nodes stay
    // Another caller may have read further while the lock was released; the position must not go
    // back.
    after.nextPosition = std::max(after.nextPosition, next);
    after.fileCount = total;
    if (after.files.size() == before || after.files.size() >= static_cast<size_t>(total)) {
      after.listed = true;
      after.filesClosed = true;
    }
  }
  return Snapshot(folder);
}

// Posts the request for the subfolders and the one for their number, once per folder. The mark is
// set before the lock is released, so a second caller does not post again and goes on to wait for
// the same answers.
void BrowseSession::AskFolders(Lock& lock, uint64_t folder) {
  FolderState& state = folders_[folder];
  if (state.foldersAsked) return;
  state.foldersAsked = true;
  const bool top = folder == kTopLevel;
  const ObjID id = top ? TopLayerMarker() : objects_[folder].id;
  lock.unlock();
  // The root layer closes with a notice that may overtake its nodes: the count says how
  // many to wait for.
  if (top) host_.Post(query_type::kRootLayer, nullptr);
  else host_.Post(query_type::kSubLayer, PostedObjID(id));
  host_.Post(query_type::kSubCnt, PostedObjID(id));
  lock.lock();
}

// The folder must be known: looking it up in objects_ would otherwise create an empty entry.
// Callers check that with FolderNamed.
void BrowseSession::AskFiles(Lock& lock, uint64_t folder) {
  FolderState& state = folders_[folder];
  if (state.filesAsked) return;
  state.filesAsked = true;
  const ObjID id = objects_[folder].id;
  lock.unlock();
  host_.Post(query_type::kItems, PostedObjID(id));
  host_.Post(query_type::kItemsCnt, PostedObjID(id));
  lock.lock();
}

// Posts the questions without waiting, so the answers are already on their way when Folders or
// Files asks for them. Unknown ids and files are passed over.
void BrowseSession::Prefetch(const std::vector<uint64_t>& folders) {
  if (listFolder_ != nullptr) return;  // the extension answers at once
  Lock lock(mutex_);
  if (!Usable(lock)) return;
  for (uint64_t folder : folders) {
    if (folder != kTopLevel && FolderNamed(folder) == nullptr) continue;
    AskFolders(lock, folder);
    if (folder != kTopLevel) AskFiles(lock, folder);
  }
}

void BrowseSession::MarkFolders(Lock& lock, uint64_t folder) {
  // Folders carry their deleted mark only in their property table.
  std::vector<ObjID> unmarked;
  FolderState& s = folders_[folder];
  // Each mark costs a query, so the options limit how many are asked. With 500 folders and a limit
  // of 200, the first call asks for places 0 to 199 and a second finds marksAsked at 200 and posts
  // nothing. Take writes the marks into the entries as the tables arrive.
  const size_t limit = std::min(s.folders.size(), options_.markedFolders);
  for (size_t i = s.marksAsked; i < limit; ++i)
    if (objects_[s.folders[i]].kind == EntryKind::Folder) unmarked.push_back(objects_[s.folders[i]].id);
  s.marksAsked = std::max(s.marksAsked, limit);
  if (unmarked.empty()) return;
  lock.unlock();
  for (const ObjID& id : unmarked) host_.Post(query_type::kDataNode, PostedObjID(id));
  lock.lock();
  // An unanswered mark stays unknown: the listing does not fail for it.
  (void)WaitFor(lock, [&] {
    for (const ObjID& id : unmarked)
      if (described_.count({query_type::kDataNode, id.own.id}) == 0) return false;
    return true;
  });
}

BrowseResult<std::vector<BrowseEntry>> BrowseSession::Folders(uint64_t folder) {
  Lock lock(mutex_);
  if (auto usable = Usable(lock); !usable) return usable.failure();
  if (folder != kTopLevel && FolderNamed(folder) == nullptr) return Failure(BrowseError::NotFound, "no folder with that id");
  if (listFolder_ != nullptr) return FoldersThroughExtension(lock, folder);
  AskFolders(lock, folder);
  const auto listed = [&] {
    const FolderState& s = folders_[folder];
    const bool closed = folder == kTopLevel ? rootClosed_ : s.foldersClosed;
    // Three things must hold, in whatever order they come: the layer is closed, its count is known
    // (not below 0), and that many nodes have arrived.
    return closed && s.folderCount >= 0 && s.folders.size() >= static_cast<size_t>(s.folderCount);
  };
  if (auto waited = WaitFor(lock, listed); !waited) return waited.failure();
  MarkFolders(lock, folder);
  std::vector<BrowseEntry> found;
  for (uint64_t id : folders_[folder].folders) found.push_back(objects_[id]);
  return found;
}

// The caller must hold the lock. The listing points into objects_ rather than copying, so it is
// valid until the session is reset or destroyed. `expected` may be below 0 while the count has not
// been answered.
FileListing BrowseSession::Snapshot(uint64_t folder) const {
  FileListing listing;
  const auto it = folders_.find(folder);
  if (it == folders_.end()) return listing;
  const FolderState& s = it->second;
  listing.files.reserve(s.files.size());
  for (uint64_t id : s.files) listing.files.push_back(&objects_.at(id));
  // Item answers come from several workers in any order: the tree's order is its ids'.
  if (listFolder_ == nullptr)
    std::stable_sort(listing.files.begin(), listing.files.end(),
                     [](const BrowseEntry* a, const BrowseEntry* b) { return a->id.own.id < b->id.own.id; });
  listing.expected = s.fileCount;
  listing.complete = s.filesClosed && s.fileCount >= 0 && s.files.size() >= static_cast<size_t>(s.fileCount);
  return listing;
}

BrowseResult<FileListing> BrowseSession::Files(uint64_t folder, size_t enough) {
  Lock lock(mutex_);
  if (auto usable = Usable(lock); !usable) return usable.failure();
  if (FolderNamed(folder) == nullptr) return Failure(BrowseError::NotFound, "no folder with that id");
  if (listFolder_ != nullptr) return FilesThroughExtension(lock, folder, enough);
  AskFiles(lock, folder);
  const auto arrived = [&] {
    const FolderState& s = folders_[folder];
    const bool complete = s.filesClosed && s.fileCount >= 0 && s.files.size() >= static_cast<size_t>(s.fileCount);
    // Enough files end the wait early: with 200 asked of 5000, the listing comes back with
    // `complete` false. As answers arrive in any order, a later call may show new files between
    // those already seen.
    return complete || s.files.size() >= enough;
  };
  if (auto waited = WaitFor(lock, arrived); !waited) return waited.failure();
  return Snapshot(folder);
}

// Covers the files known at this moment, so it belongs after the listings. Nothing is to be done
// with the extension, whose entries bring the date along.
BrowseResult<Done> BrowseSession::FillModifiedDates() {
  if (listFolder_ != nullptr || !options_.modifiedDates) return Done{};
  Lock lock(mutex_);
  if (auto usable = Usable(lock); !usable) return usable.failure();
  std::vector<ObjID> asked;
  // A file whose node table has come already is not asked again, even if that table held no date.
  for (const auto& [id, e] : objects_)
    if (e.kind == EntryKind::File && e.modified.empty() && described_.count({query_type::kDataNode, id}) == 0)
      asked.push_back(e.id);
  lock.unlock();
  // The table is found by the node's kind, which the identifier carries.
  for (const ObjID& id : asked) host_.Post(query_type::kDataNode, PostedObjID(id));
  lock.lock();
  return WaitFor(lock, [&] {
    for (const ObjID& id : asked)
      if (described_.count({query_type::kDataNode, id.own.id}) == 0) return false;
    return true;
  });
}

std::optional<BrowseEntry> BrowseSession::Find(uint64_t id) const {
  std::lock_guard lock(mutex_);
  const auto it = objects_.find(id);
  if (it == objects_.end()) return std::nullopt;
  return it->second;
}

// The pointer ends with a reset or with the session, and what it points to is read without the
// lock; Find gives a copy made under it.
const BrowseEntry* BrowseSession::Entry(uint64_t id) const {
  std::lock_guard lock(mutex_);
  const auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : &it->second;
}

BrowseResult<DataInfo> BrowseSession::Describe(uint64_t id) {
  Lock lock(mutex_);
  if (auto usable = Usable(lock); !usable) return usable.failure();
  ObjID request;
  int32_t type = query_type::kDataNode;
  if (id == kTopLevel) {
    // The top-layer marker with a parent of 0 describes the source itself.
    request = TopLayerMarker();
  } else {
    const auto it = objects_.find(id);
    if (it == objects_.end()) return Failure(BrowseError::NotFound, "no object with that id");
    request = it->second.id;
    // Files and folders are described by the item query, volumes by the node query. Describing a
    // folder thus leaves alone the node table that MarkFolders waits for.
    if (it->second.kind != EntryKind::Volume) type = query_type::kDataItem;
  }
  const std::pair<int32_t, uint64_t> key{type, id};
  // The stored answer is dropped so that the wait ends with a fresh one.
  described_.erase(key);
  lock.unlock();
  host_.Post(type, PostedObjID(request));
  lock.lock();
  if (auto waited = WaitFor(lock, [&] { return described_.count(key) != 0; }); !waited) return waited.failure();
  return described_[key];
}

// Returns as soon as the plug-in accepts; `closed` is called later from Take, with no lock held.
// All ids are resolved first, so a single unknown one refuses the whole recovery before anything
// is posted.
BrowseResult<Done> BrowseSession::StartRecovery(const std::u16string& outDir, const std::vector<uint64_t>& ids,
                                                std::function<void(const UserForm&)> closed) {
  std::vector<ObjID> objects;
  {
    std::lock_guard lock(mutex_);
    if (phase_ != Phase::Ready) return Failure(BrowseError::NoSource, "no source is open");
    if (recoveryClosed_) return Failure(BrowseError::Busy, "a recovery runs already");
    for (uint64_t id : ids) {
      if (id == kTopLevel) {
        objects.push_back(TopLayerMarker());
        continue;
      }
      const auto it = objects_.find(id);
      if (it == objects_.end()) return Failure(BrowseError::NotFound, "no object with id " + std::to_string(id));
      objects.push_back(it->second.id);
    }
    // Doubles as the sign that a recovery runs, so `closed` must not be empty. It is set before
    // the query is posted, because the closing form may arrive during the call.
    recoveryClosed_ = std::move(closed);
  }
  if (host_.Post(query_type::kRecover, PostedRecover({outDir, objects, {}})) != 0) {
    std::lock_guard lock(mutex_);
    recoveryClosed_ = nullptr;
    return Failure(BrowseError::Refused, "the plug-in refused the recovery");
  }
  return Done{};
}

BrowseResult<UserForm> BrowseSession::Recover(const std::u16string& outDir, const std::vector<uint64_t>& ids) {
  // Shared with the responder, which may still hand the form over after a failed wait.
  auto closing = std::make_shared<std::optional<UserForm>>();
  auto started = StartRecovery(outDir, ids, [this, closing](const UserForm& form) {
    {
      std::lock_guard lock(mutex_);
      *closing = form;
    }
    // Take has woken the waiters before it calls this handler, when the form was not stored yet;
    // without this second call they would notice it only at the end of their slice.
    changed_.notify_all();
  });
  if (!started) return started.failure();
  Lock lock(mutex_);
  if (auto waited = WaitFor(lock, [&] { return closing->has_value(); }); !waited) {
    // Giving up the wait does not stop the plug-in's recovery, CancelRecovery does. A closing form
    // that still comes is then queued as a pending form.
    recoveryClosed_ = nullptr;
    return waited.failure();
  }
  return **closing;
}

void BrowseSession::CancelRecovery() {
  // The recovery's stop, not the parse's: the tree stays open for browsing.
  host_.Post(query_type::kCancel, PostedCancel({kCancelStop, kCancelRunOn}));
}

// Here both halves say stop, so the parse ends together with the recovery.
void BrowseSession::CancelAll() { host_.Post(query_type::kCancel, PostedCancel({kCancelStop, kCancelStop})); }

// Lets another recovery start; the closing form of the forgotten one will be queued among the
// pending forms.
void BrowseSession::ForgetRecovery() {
  std::lock_guard lock(mutex_);
  recoveryClosed_ = nullptr;
}

std::vector<PendingForm> BrowseSession::PendingForms() const {
  std::lock_guard lock(mutex_);
  return forms_;
}

// Command 0 dismisses the form without telling the plug-in anything. The form is removed before
// the command is posted, so a second answer to the same number finds nothing and is not sent.
BrowseResult<Done> BrowseSession::AnswerForm(uint64_t number, int32_t command) {
  Lock lock(mutex_);
  const auto it = std::find_if(forms_.begin(), forms_.end(), [&](const PendingForm& f) { return f.number == number; });
  if (it == forms_.end()) return Failure(BrowseError::NotFound, "no such form (answered already?)");
  if (command != 0) {
    // Only a command one of its own buttons carries: the host chooses, it does not invent.
    const bool offered = std::any_of(it->form.controls.begin(), it->form.controls.end(),
                                     [&](const Control& c) { return c.cmd == command; });
    if (!offered) return Failure(BrowseError::NotFound, "that form has no button with this command");
  }
  forms_.erase(it);
  lock.unlock();
  if (command != 0) host_.Post(command, nullptr);
  if (options_.onForms) options_.onForms();
  return Done{};
}

}  // namespace salvor::kit
