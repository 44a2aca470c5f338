#include "source/bak_dispetcher.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "abi/protocol_numbers.h"
#include "abi/query_types.h"
#include "base/failures.h"
#include "base/wformat.h"
#include "dispatcher/plugin_state.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "queries/tree_root_query.h"
#include "records/s_notify.h"
#include "records/s_progress.h"
#include "records/s_user_form.h"
#include "source/bak_engine.h"
#include "source/dll_connector.h"
#include "source/drive_list.h"
#include "source/long_path_break.h"
#include "source/parse_state.h"
#include "source/preview_file.h"
#include "source/source_file_status.h"
#include "support/xglobal.h"
#include "tree/bak_hierarchy.h"
#include "tree/progress.h"
#include "tree/tree.h"

namespace salvor {
namespace {

sControl Text(const WString& text) {
  sControl c(kControlText);
  c.text = text;
  return c;
}

sControl Button(const char16_t* text, int32_t cmd, int32_t cmdGUI, bool isDefault) {
  sControl c(kControlButton);
  c.text = WString(text);
  c.cmd = cmd;
  c.cmdGUI = cmdGUI;
  c.defaultButton = isDefault ? 1 : 0;
  return c;
}

void PostForm(xDispetcher& to, uint32_t idDialog, std::vector<sControl> controls) {
  sUserForm form;
  form.idDialog = idDialog;
  form.controls = std::move(controls);
  to.Post(query_type::kUserForm, &form);
}

void PostNotice(xDispetcher& to, int32_t code) {
  sNotify notice;
  notice.code = code;
  notice.type = abi::kNoticeOutcome;
  to.Post(query_type::kNotify, &notice);
}

// A null name counts as no match. Find gives a position, so 0 is a match too, as for "HDD0".
bool ContainsHdd(const char16_t* name) { return name != nullptr && WString(name).Find(u"HDD") >= 0; }

// Ascending by name (character codes); "HDD" entries keep their places.
void SortDriveTable(DriveRecord* table, int32_t count) {
  // Holds the table indexes of the entries to sort. For the names b, HDD0, a the places are 0 and
  // 2, the sorted names are a, b, and the table becomes a, HDD0, b.
  std::vector<int32_t> places;
  for (int32_t i = 0; i < count; ++i)
    if (!ContainsHdd(table[i].name)) places.push_back(i);
  std::vector<DriveRecord> sorted;
  for (int32_t i : places) sorted.push_back(table[i]);
  // Stable, so equal names keep their order; a null name compares as empty and sorts first.
  std::stable_sort(sorted.begin(), sorted.end(), [](const DriveRecord& a, const DriveRecord& b) {
    return std::u16string_view(a.name ? a.name : u"") < std::u16string_view(b.name ? b.name : u"");
  });
  for (size_t k = 0; k < places.size(); ++k) table[places[k]] = sorted[k];
}

// Clamps the listed count to 0 through kMaxDriveEntries, so callers can use it as a loop bound: -1
// gives 0.
int32_t DriveCount() {
  const int32_t count = ProcessDriveList().count;
  return count < 0 ? 0 : std::min(count, kMaxDriveEntries);
}

void RefreshDriveTable() { ListDrives(PluginDriveTable()); }

// A freeFlag of 0 marks an engine still in use; null pointers count as free.
bool AllFree(const std::vector<xEngine*>& engines, xEngine* main) {
  for (xEngine* e : engines)
    if (e != nullptr && e->freeFlag.load() == 0) return false;
  return main == nullptr || main->freeFlag.load() != 0;
}

}  // namespace

xBakDispetcher::xBakDispetcher(xQueryFactory* factory, abi::HostQueryCallback callback, uint32_t cookie)
    : xDispetcher(factory, callback, cookie) {
  // The number of engines OpenSource puts in engines_; the main engine comes on top of it.
  maxRunning_ = kMaxRunning;
  // The highest parse percent forwarded belongs to this dispatcher: a command-line run,
  // which opens no source through the source state, starts from 0 like an opening does.
  ResetParsePercent();
}

xBakDispetcher::~xBakDispetcher() {
  // Skipped after a thread was abandoned, as that thread may still use an old engine.
  if (!HasAbandonedThreads()) ReleaseRetired(false);
}

// The log path is derived from stored_.fname, so the stored record must be set before this runs.
void xBakDispetcher::ReopenLog() {
  xGlobal::InitUpdater(xGlobal::MakeSourceLogPath(stored_.fname), nullptr, nullptr, 0);
}

// Gives 1 when the format engine does not load and 0 otherwise, also when the opening stops to ask
// a question. A null record keeps the stored one. A user cancel is logged and passed on to the
// caller, while other standard exceptions are logged and end as 0.
int32_t xBakDispetcher::InitDispetcher(void* record, bool) {
  std::lock_guard source(sourceLock_);
  try {
    xGlobal::Write(u"Init dispetcher in work");
    if (record != nullptr) stored_ = *static_cast<const sInit*>(record);
    return OpenSource();
  } catch (const UserCancelException&) {
    xGlobal::WriteException(u"InitDispetcher - User exception was thrown");
    throw;
  } catch (const std::exception&) {
    xGlobal::WriteException(u"InitDispetcher - Exception was thrown");
    return 0;
  }
}

int32_t xBakDispetcher::OpenSource() {
  const bool silent = stored_.silentMode != 0;
  if (stored_.openExisting) {
    PostResumeQuestion();
    return 0;
  }
  if (!connector_) {
    connector_ = std::make_unique<xDllConnector>();
    if (!connector_->Load(stored_.fname)) {
      ReopenLog();
      xGlobal::WriteError(u"Error while opening format dll");
      PostNotice(*this, abi::kNoticeParse);
      if (!silent)
        PostForm(*this, abi::kFormMessage, {Text(u"Error while loading dll or file format recognition failed.\n"), Button(u"Ok", 0, abi::kGuiCommandAcknowledge, true)});
      // The next opening tries the engine again.
      connector_.reset();
      return 1;
    }
  }
  if (!silent) {
    RefreshDriveTable();
    if (!orphanAnswered_.load()) {
      if (stored_.fname.length() >= 6) {
        PostOrphanQuestion();
        return 0;
      }
      const DriveRecord* table = PluginDriveTable();
      for (int32_t i = 0; i < DriveCount(); ++i) {
        if (table[i].name == nullptr || !(stored_.fname == table[i].name)) continue;
        std::u16string fs(table[i].fileSystem ? table[i].fileSystem : u"");
        for (char16_t& c : fs)
          if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (fs.find(u"ntfs") == std::u16string::npos) {
          PostOrphanQuestion();
          return 0;
        }
        break;
      }
    }
  }
  ReopenLog();
  RetireCurrentGeneration();
  xGlobal::Write(u"Hierarchy was deleted");
  progress_.reset();
  std::unique_ptr<xTree> root = CreateTreeRoot(connector_->kind);
  xGlobal::Write(u"Tree object was constructed");
  if (silent) SendSourceStatus();
  hierarchy_ = std::make_unique<xBakHierarchy>(std::move(root));
  progress_ = std::make_unique<xProgress>();
  xGlobal::Write(u"Hierarchy and progress objects were constructed");
  xGlobal::WriteFormat(u"File name for parse is -> %s", stored_.fname);

  auto makeEngine = [&] {
    auto* engine = new xBakEngine(connector_.get(), silent, stored_.passValue);
    engine->SetSource(stored_.fname);
    engine->hierarchy = hierarchy_.get();
    engine->searchOrphaned = searchOrphaned_.load();
    return engine;
  };
  {
    std::lock_guard engines(engineLock_);
    for (int32_t i = 0; i < maxRunning_.load(); ++i) engines_.push_back(makeEngine());
  }
  {
    std::lock_guard delivery(deliveryLock_);
    mainEngine_.store(makeEngine());
  }
  xGlobal::Write(u"Engines were initted");
  initialised_.store(1);
  PostNotice(*this, abi::kNoticeOpening);
  xGlobal::Write(u"Dispetcher was initted. Start parsing...");
  Post(query_type::kParseHierarchy, nullptr);
  xGlobal::Write(u"End of initting..");
  return 0;
}

// The old engines, hierarchy and tree may still be in use by a parse or a browse
// worker: what runs on them is cancelled, and they are freed only once it has ended.
void xBakDispetcher::RetireCurrentGeneration() {
  Generation old;
  old.hierarchy = std::move(hierarchy_);
  {
    std::lock_guard engines(engineLock_);
    old.engines.swap(engines_);
  }
  {
    std::lock_guard delivery(deliveryLock_);
    old.mainEngine = mainEngine_.exchange(nullptr);
  }
  // The cancels run after both locks are released, on engines that can no longer be reached
  // through the members. Engines already free are left alone.
  for (xEngine* e : old.engines)
    if (e != nullptr && e->freeFlag.load() == 0) e->Cancel(sCancel(1, 1));
  if (old.mainEngine != nullptr && old.mainEngine->freeFlag.load() == 0) old.mainEngine->Cancel(sCancel(1, 1));
  // On a first opening there is nothing to retire, and no empty entry is added.
  if (old.hierarchy || !old.engines.empty() || old.mainEngine != nullptr) retired_.push_back(std::move(old));
  ReleaseRetired(true);
}

// Frees the retired generations whose engines are all free and keeps the others. With
// waitForWorkers it polls every 2 ms for up to kRetireWaitMs per generation, so the waits of
// several busy generations add up. Without it, each is checked once.
void xBakDispetcher::ReleaseRetired(bool waitForWorkers) {
  for (auto it = retired_.begin(); it != retired_.end();) {
    if (waitForWorkers) {
      const uint32_t start = os::TickCount();
      while (!AllFree(it->engines, it->mainEngine) && os::TickCount() - start < kRetireWaitMs) os::SleepMs(2);
    }
    if (!AllFree(it->engines, it->mainEngine)) {
      // Still used: kept for a later opening or the end of the dispatcher.
      ++it;
      continue;
    }
    // The engines go before the hierarchy they point to, which is destroyed with the erased entry.
    for (xEngine* e : it->engines) delete e;
    delete it->mainEngine;
    it = retired_.erase(it);
  }
}

// Creates the query itself instead of going through Post: one that is already answered is handed
// to the host at once, before it is added. With no factory, or no query from it, the status is
// dropped.
void xBakDispetcher::SendSourceStatus() {
  const SourceFileStatus status = DescribeSourceFile(stored_.fname);
  sProgress progress;
  progress.action = WFormat(u"Recovering file %s, %s, %s byte(s)", stored_.fname, status.time, status.size);
  xQueryFactory* factory = factory_.load();
  if (factory == nullptr) return;
  xBaseQuery* query = factory->Create(query_type::kShortStatus, &progress);
  if (query == nullptr) return;
  if (query->State() == abi::kAnswered) CallHost(query);
  AddQuery(query);
}

void xBakDispetcher::PostOrphanQuestion() {
  PostForm(*this, abi::kFormQuestion,
           {Text(u"Do you want to search for orphaned folders?"),
            Button(u"&No", query_type::kNoSearchOrphaned, abi::kGuiCommandNone, false),
            Button(u"&Yes", query_type::kSearchOrphaned, abi::kGuiCommandNone, true)});
}

void xBakDispetcher::PostResumeQuestion() {
  PostForm(*this, abi::kFormQuestion,
           {Text(WFormat(u"Would you like to resume opening \"%s\"? \nSelect \"Yes\" or \"No\".",
                         LongPathBreak(stored_.fname))),
            Button(u"&No", 0, abi::kGuiCommandDecline, false),
            Button(u"&Yes", query_type::kReopenExist, abi::kGuiCommandNone, true)});
}

void xBakDispetcher::PostDriveForm() {
  DriveRecord* table = PluginDriveTable();
  const int32_t count = DriveCount();
  SortDriveTable(table, count);
  sControl drives(kControlTable);
  drives.table.header = {WString(u"Type"), WString(u"Name"), WString(u"File System"), WString(u"Size(Mb)")};
  for (int32_t i = 0; i < count; ++i) {
    const DriveRecord& d = table[i];
    if (d.kind == kDriveNetwork) continue;
    const uint32_t icon = d.kind == kDriveCdRom ? xRootInfo::kCdRomIcon : xRootInfo::kOtherIcon;
    drives.table.rows.push_back({sSimpleField(static_cast<int32_t>(icon)), sSimpleField(WString(d.name)),
                                 sSimpleField(WString(d.fileSystem)), sSimpleField(WString(d.size))});
  }
  PostForm(*this, abi::kFormDrives,
           {Text(u"Select drive to scan"), drives, Button(u"C&ancel", 0, abi::kGuiCommandNone, false),
            Button(u"&OK", 0, abi::kGuiCommandChooseDrive, true)});
}

int32_t xBakDispetcher::ReinitWithStoredPath() {
  // A fresh record carries over just the path and passValue; the other fields, openExisting and
  // silentMode among them, return to their defaults.
  sInit again;
  again.fname = stored_.fname;
  again.passValue = stored_.passValue;
  return InitDispetcher(&again, false);
}

// Gives 0 once a new opening is queued and -1 when the form yields no drive name. The old
// generation is retired before the form is read, so this happens in both cases.
int32_t xBakDispetcher::OnDriveChosen(xBaseQuery* query) {
  {
    // The inner scope releases sourceLock_ before ResetSourceState takes it again below.
    std::lock_guard source(sourceLock_);
    // Must be read before RetireCurrentGeneration, which empties engines_.
    const bool hadEngines = [&] {
      std::lock_guard engines(engineLock_);
      return !engines_.empty();
    }();
    RetireCurrentGeneration();
    if (hadEngines) ClearParseFlags();
  }
  const auto* form = static_cast<const sUserForm*>(query->GetControlRecord());
  std::optional<WString> name;
  if (form != nullptr) {
    for (const sControl& control : form->controls) {
      if (control.type != kControlTable) continue;
      const int32_t row = control.table.selection;
      // A selection of -1, or one past the last row, ends the search without a name.
      if (row < 0 || static_cast<size_t>(row) >= control.table.rows.size()) break;
      const auto& cells = control.table.rows[static_cast<size_t>(row)];
      if (cells.empty()) break;
      // The drive kind is recovered from the icon number that PostDriveForm put in this cell.
      SetChosenDriveWasCdRom(cells[0].value == static_cast<int32_t>(xRootInfo::kCdRomIcon));
      if (cells.size() < 2) break;
      name = cells[1].text;
      break;
    }
  }
  if (!name) return -1;
  ResetSourceState();
  WString drive = *name;
  // A name without HDD gets a colon, so "C" becomes "C:", while "HDD0" stays as it is.
  if (drive.Find(u"HDD") < 0) drive += u":";
  Post(query_type::kTreeRoot, &drive);
  sInit reinit;
  reinit.fname = drive;
  reinit.passValue = stored_.passValue;
  // The old work was cancelled and waited for above; an internal cancel queued behind
  // the re-initialisation would free or cancel the new parse instead.
  Post(query_type::kReinit, &reinit);
  return 0;
}

// The base class goes first, and a result of 0 from it ends the handling. Types that neither level
// knows give -1.
int32_t xBakDispetcher::HandleControl(uint8_t type, xBaseQuery* query) {
  if (xDispetcher::HandleControl(type, query) == 0) return 0;
  switch (type) {
    case query_type::kOpenDiscForm:
      // Lists the drives anew, so the form does not show an earlier state of the table.
      RefreshDriveTable();
      PostDriveForm();
      return 0;
    case query_type::kReopenExist: {
      const WString path = stored_.fname;
      Post(query_type::kTreeRoot, &path);
      ReinitWithStoredPath();
      return 0;
    }
    case query_type::kSearchOrphaned:
    case query_type::kNoSearchOrphaned: {
      const bool search = type == query_type::kSearchOrphaned;
      ReopenLog();
      // Both values are set before the reopening: OpenSource skips the question because of the
      // first and passes the second to the engines.
      orphanAnswered_.store(1);
      searchOrphaned_.store(search ? 1 : 0);
      xGlobal::Write(search ? u"Search for orphaned folders was selected" : u"Search for orphaned folders was not selected");
      xGlobal::DeinitUpdater();
      ReinitWithStoredPath();
      return 0;
    }
    case query_type::kOpenDisc:
      return OnDriveChosen(query);
    case query_type::kReInitDisp: {
      // A host may attach an initialisation record; without one the stored record applies.
      void* attached = query->GetControlRecord();
      // Passing a copy keeps the argument separate from stored_, which InitDispetcher assigns to.
      sInit copy = stored_;
      InitDispetcher(attached != nullptr ? attached : &copy, true);
      return 0;
    }
    case query_type::kReopenStored: {
      sInit copy = stored_;
      InitDispetcher(&copy, true);
      return 0;
    }
    default:
      return -1;
  }
}

bool xBakDispetcher::ReadParsedTree(const std::function<void(const xTree& root)>& read) {
  std::lock_guard source(sourceLock_);
  if (!hierarchy_ || hierarchy_->root() == nullptr) return false;
  // A parse holds the lock for its whole run: the reader turns away rather than wait.
  std::shared_lock tree(hierarchy_->changeLock(), std::try_to_lock);
  if (!tree.owns_lock()) return false;
  const ParseFlags flags = CurrentParseFlags();
  if (flags.running || !flags.finished || flags.cancelled) return false;
  read(*hierarchy_->root());
  return true;
}

void xBakDispetcher::RequestCancel(int32_t flag) { CancelAll(sCancel(1, flag != 0 ? 1 : 0)); }

// Forgets what belonged to the last source: the parse percent, the orphan answer and the preview
// file. It takes sourceLock_ itself.
void xBakDispetcher::ResetSourceState() {
  std::lock_guard source(sourceLock_);
  ResetParsePercent();
  orphanAnswered_.store(0);
  searchOrphaned_.store(0);
  preview::DeleteCurrentFile();
}

void xBakDispetcher::Close() {
  try {
    xGlobal::Write(u"Closing dispetcher...");
    // Comes first, because the steps below depend on whether it left abandoned threads behind.
    xDispetcher::Close();
    xGlobal::Write(u"xDispetcher was closed");
    // A thread that could not be stopped may still hold the preview file's lock.
    if (!HasAbandonedThreads()) preview::RemoveDirectory();
    if (HasAbandonedThreads()) {
      // A thread that could not be stopped may still use the tree and the engine.
      (void)hierarchy_.release();
      (void)connector_.release();
    } else {
      std::lock_guard source(sourceLock_);
      // Old engines point to the connector, so they are released before connector_ is reset below.
      ReleaseRetired(false);
      hierarchy_.reset();
    }
    xGlobal::Write(u"Hierarchy was deleted");
    if (!HasAbandonedThreads()) connector_.reset();
    progress_.reset();
    xGlobal::Write(u"Dispetcher was successfully closed");
    // Comes last so that the messages above are written while the log is still set up.
    xGlobal::DeinitUpdater();
  } catch (const UserCancelException&) {
    xGlobal::WriteException(u"Close - User exception was thrown");
    throw;
  } catch (const std::exception&) {
    xGlobal::WriteException(u"Close - Exception was thrown");
  }
}

}  // namespace salvor
