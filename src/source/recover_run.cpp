/*
 * Carries out one recovery request: it checks space and path length, makes the output folder,
 * resolves the selection to tree nodes, hands them to the engine and reports the result. The
 * folder and file counts travel by reference through the engine's calls and reach the caller only
 * when the run finishes. Names are claimed in the engine's `outputNames`, which is emptied before
 * the first claim and again when the run is left. Totals are set before the first item is
 * recovered. A cancel is passed on to the caller; other failures are passed on only when
 * `passFailures` asks for it, and otherwise end in a finished query.
 */
#include "source/recover_run.h"

#include <span>
#include <exception>
#include <optional>
#include <unordered_set>
#include <vector>

#include "abi/protocol_numbers.h"
#include "abi/query_types.h"
#include "base/failures.h"
#include "base/safe_component.h"
#include "base/wformat.h"
#include "dispatcher/host_callback.h"
#include "dispatcher/plugin_state.h"
#include "dispatcher/post_query_internal.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/sync.h"
#include "queries/base_query.h"
#include "records/s_obj_id.h"
#include "records/s_user_form.h"
#include "source/bak_engine.h"
#include "source/child_directory.h"
#include "source/long_path_break.h"
#include "source/output_folder.h"
#include "source/output_names.h"
#include "source/parse_state.h"
#include "source/parse_texts.h"
#include "source/recovery_account.h"
#include "source/recovery_paths.h"
#include "support/xglobal.h"
#include "tree/progress.h"
#include "tree/tree.h"

namespace salvor {
namespace {

constexpr uint64_t kMinimumFreeSpace = abi::kOutputFreeSpaceReserve;
constexpr uint32_t kReadyPauseMs = 300;
// Windows takes a path with this prefix literally and without the MAX_PATH limit, so what follows
// must already be a full path with backslashes.
constexpr const char16_t* kLongPathPrefix = u"\\\\?\\";

const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

constexpr const char16_t* kCannotWriteText =
    u"The recovered files cannot be written.\nPlease make sure that there's enough free space on the target "
    u"directory \ndisk available or check the access permissions.\n";
// The same message with <br> for line feeds, because it goes out as status text and not in a form.
constexpr const char16_t* kSilentCannotWriteText =
    u"<br>The recovered files cannot be written.<br>Please make sure that there's enough free space on the target "
    u"directory <br>disk available or check the access permissions.<br>";

void PostMessageForm(const WString& text) {
  sUserForm form;
  form.idDialog = abi::kFormMessage;
  sControl message(kControlText);
  message.text = text;
  sControl ok(kControlButton);
  ok.text = WString(u"&Ok");
  ok.defaultButton = 1;
  form.controls = {message, ok};
  PostQueryInternal(query_type::kUserForm, &form);
}

// The root counts only when it is the sole object. An empty list gives false, and the run then
// goes through the per-object branch with totals of zero.
bool SelectsRoot(std::span<const sObjID> objects) {
  if (objects.size() != 1) return false;
  return objects[0].EqualsWithParent(sObjID(kTopLayerMarker)) || objects[0].id == 0;
}

// A volume's parent is given as the top layer marker, which the tree knows as `kVolumeParentId`;
// other parent ids are used as they are. The result is null when no node matches.
xTree* FindSelected(xTree* root, const sObjID& object) {
  const sObjID marker(kTopLayerMarker);
  const int64_t parentId = object.parent.Equals(marker.own()) ? kVolumeParentId : static_cast<int64_t>(object.parent.id);
  return root->FindNode(parentId, static_cast<int64_t>(object.id), static_cast<int32_t>(object.type));
}

// A file counts as itself, since counting descendants alone would give it zero.
uint32_t FilesIn(const xTree* node) {
  if (node->kind() == kTreeFile) return 1;
  uint32_t count = 0;
  node->CountDescendants(count, kTreeFile);
  return count;
}

// The selected nodes in list order; null for an identifier that matches no node, for a
// node selected before and for one that lies inside another selected node.
std::vector<xTree*> EachOnce(xTree* root, const RecordArray<sObjID>& objects) {
  // Two passes, because an outer folder may come later in the list than something inside it. For
  // file F in folder D, the list F, D, D gives F, D, null after the first pass and null, D, null
  // after the second. Dropped entries stay as nulls, so positions still match the list.
  std::vector<xTree*> nodes;
  nodes.reserve(objects.size());
  std::unordered_set<const xTree*> selected;
  for (const sObjID& object : objects) {
    xTree* node = FindSelected(root, object);
    nodes.push_back(node != nullptr && selected.insert(node).second ? node : nullptr);
  }
  for (xTree*& node : nodes) {
    if (node == nullptr) continue;
    // `selected` keeps the nodes dropped in this pass, so the result does not depend on list
    // order.
    for (const xTree* p = node->parent(); p != nullptr; p = p->parent()) {
      if (selected.count(p) != 0) {
        xGlobal::WriteFormat(u"The selected object %s lies within another selected one: recovered with it",
                             node->NameCopy());
        node = nullptr;
        break;
      }
    }
  }
  return nodes;
}

// The bytes of the files at or below the node.
uint64_t FileBytesIn(const xTree* node) {
  // An explicit stack instead of recursion, so a very deep tree cannot exhaust the call stack.
  // Only files add to the sum; whatever size a folder node carries is ignored.
  uint64_t bytes = 0;
  std::vector<const xTree*> pending{node};
  while (!pending.empty()) {
    const xTree* n = pending.back();
    pending.pop_back();
    if (n->kind() == kTreeFile) {
      // A hostile size must not wrap the sum.
      bytes = n->size() > UINT64_MAX - bytes ? UINT64_MAX : bytes + n->size();
      continue;
    }
    for (const xTree* child : n->children()) pending.push_back(child);
  }
  return bytes;
}

// The directories from the node's volume down to its parent, made where missing; each
// one made is counted. Nothing when one could not be made (the account has heard why).
std::optional<WString> AncestorPath(const WString& base, const xTree* node, xTree* root, OutputNames& names,
                                    uint32_t& folders) {
  // The chain is gathered upwards and walked backwards, so that each parent exists before its
  // child. For a file in volume V, folder A, folder B it holds B, A, V, and the folders are made
  // as V, A, B. The node itself gets no folder here.
  std::vector<const xTree*> chain;
  for (const xTree* p = node->parent(); p != nullptr && p != root; p = p->parent()) chain.push_back(p);
  WString path = base;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // A recovery on another engine may be renaming this folder meanwhile.
    const WString component = names.Claim(path, *it, SafeNodeComponent(WithoutEdgeColons((*it)->NameCopy())));
    const ChildDirectoryMade made = MakeChildDirectory(path, component, *it, node);
    switch (made.outcome) {
      case FolderOutcome::Made:
        ++folders;
        // Marked as new, the folder needs no look at the disk when file names are claimed in it
        // later.
        names.Made(made.path);
        break;
      case FolderOutcome::Used: break;
      case FolderOutcome::Refused: return std::nullopt;
    }
    path = made.path;
  }
  return path;
}

// A run starts with no names claimed and lets go of them at its end, however it ends.
struct NamesOfThisRun {
  explicit NamesOfThisRun(OutputNames& names) : names(names) { names.Clear(); }
  ~NamesOfThisRun() { names.Clear(); }
  NamesOfThisRun(const NamesOfThisRun&) = delete;
  NamesOfThisRun& operator=(const NamesOfThisRun&) = delete;
  OutputNames& names;
};

}  // namespace

// The leading and trailing '\' let the result be appended to a folder without a separator. A
// source named "sales" on 5 March 2024 at 07:08:09 gives "\Recovered sales 5-Mar-24 07.08.09\":
// the day is not padded and the year keeps two digits. A month outside 1 to 12 leaves its place
// empty.
WString DatedOutputFolder(const WString& sourcePath, uint16_t day, uint16_t month, uint16_t year, uint16_t hour,
                          uint16_t minute, uint16_t second) {
  const os::PathParts parts = os::SplitPath(sourcePath.view());
  const char16_t* monthName = month >= 1 && month <= 12 ? kMonths[month - 1] : u"";
  // The source's name and extension, as part of one component.
  const WString name = WString(std::u16string_view(SafeNamePart(parts.name + parts.extension, ComponentRules::Windows)));
  return WFormat(u"\\Recovered %s %d-%s-%02d %02d.%02d.%02d\\", name, static_cast<int32_t>(day), monthName, static_cast<int32_t>(year % 100),
                 static_cast<int32_t>(hour), static_cast<int32_t>(minute), static_cast<int32_t>(second));
}

// `foldersOut` and `filesOut` are written only when the run reaches its end; on a postponed,
// refused, failed or cancelled run they keep the caller's values.
void RunRecovery(xBaseQuery& query, const sRecover& record, uint32_t& foldersOut, uint32_t& filesOut,
                 xBakEngine* engine, bool passFailures) {
  try {
    xGlobal::Write(u"Recovery process started...");
    ResetRecoveryProgress();
    // Checked before anything is made on the disk, so a postponed query leaves nothing behind.
    if (ParseRunning() && !ParseCancelled()) {
      query.Finish(engine, abi::kPostponed);
      return;
    }
    const os::SystemTime now = os::LocalNow();
    engine->ResetCancel();
    WString out = record.fname;
    // Only a known shortage stops the run: when the system cannot tell the free space, the
    // recovery goes on. The exception lands in the file error handler below.
    if (const os::Result<uint64_t> space = os::FreeSpace(out.view()); space && *space < kMinimumFreeSpace) {
      const WString reason = account::NotEnoughSpaceReason(out, kMinimumFreeSpace, *space);
      xGlobal::WriteError(reason);
      account::FolderNotMade(nullptr, out.view(), reason.view());
      throw FileErrorException(out, 0, reason);
    }
    while (!out.empty() && out[out.length() - 1] == u'\\') out.Truncate(out.length() - 1);
    // Trailing separators are gone by now, so "D:\out\\" and "D:\out" both end in exactly one. In
    // this mode the chosen folder is used directly, and it may already hold files; otherwise a
    // dated folder goes inside it.
    if (plugin::ExternStatusStrings())
      out += u"\\";
    else
      out += DatedOutputFolder(engine->source, now.day, now.month, now.year, now.hour, now.minute, now.second).view();
    // Tested before the folder is made, so a path that is too long leaves no empty folder.
    if (!os::PathFits(out.view())) {
      const WString text(engine->silent ? kSilentPathTooLongText : kPathTooLongText);
      PostQueryInternal(engine->silent ? query_type::kSilentNoDataToRecover : query_type::kNdrForm, &text);
      const WString reason = account::PathTooLongReason(out);
      xGlobal::WriteError(reason);
      account::FolderNotMade(nullptr, out.view(), reason.view());
      // Without a host the notice reaches nobody: the caller hears of it as the file error.
      if (passFailures) throw FileErrorException(out, 0, reason);
      // Returns instead of throwing, since the handler below would show a second message, about
      // space and permissions, after the notice already posted.
      account::Ended(abi::kEndedFailed);
      query.Finish(engine, abi::kAnswered);
      return;
    }
    // Without the output folder nothing can be written: any refusal stops the recovery.
    bool outMade = true;
    // A null folder node makes any refusal throw, so false here means the folder was already
    // there. The other branch makes a new folder, perhaps under a numbered name, which is why
    // `out` is replaced.
    if (plugin::ExternStatusStrings())
      outMade = MakeOutputFolder(out, record.fname, nullptr, nullptr) == FolderOutcome::Made;
    else
      out = MakeNewOutputFolder(out, record.fname);
    xGlobal::WriteFormat(u"Output directory is -> %s", out);
    uint32_t folders = 0, files = 0;
    xTree* root = engine->TreeRoot();
    if (root == nullptr) throw CommonException(u"no tree");
    const WString base = WString(kLongPathPrefix) + out.view();
    const NamesOfThisRun names(engine->outputNames);
    // Must come after the scope object, whose constructor clears the marks. It takes `base`, not
    // `out`, because folders are looked up by the exact path text, prefix included.
    if (outMade) engine->outputNames.Made(base);

    if (SelectsRoot(record.objects)) {
      xGlobal::Write(u"Root was selected for recover");
      uint32_t total = 0;
      root->CountDescendants(total, kTreeFile);
      xGlobal::WriteFormat(u"Total files for recover -> %u", total);
      engine->filesToRecover = total;
      engine->filesRecovered = 0;
      account::Totals(total, FileBytesIn(root), out.view());
      // The root gets no folder of its own: each volume goes straight into the output folder.
      for (xTree* volume : root->children()) engine->RecoverNode(volume, base, folders, files);
    } else {
      xGlobal::Write(u"Not root was selected for recover");
      // Each object once: one selected twice, or inside another selected one, is
      // recovered with the first or the outer one (null: skipped).
      const std::vector<xTree*> nodes = EachOnce(root, record.objects);
      uint32_t total = 0;
      uint64_t bytes = 0;
      // Nulls are skipped, so overlapping selections are not counted twice. The byte sum stops at
      // UINT64_MAX here too, because two nodes that each fit may overflow together.
      for (const xTree* node : nodes) {
        if (node == nullptr) continue;
        total += FilesIn(node);
        const uint64_t more = FileBytesIn(node);
        bytes = more > UINT64_MAX - bytes ? UINT64_MAX : bytes + more;
      }
      xGlobal::WriteFormat(u"Total files for recover -> %u", total);
      engine->filesToRecover = total;
      engine->filesRecovered = 0;
      account::Totals(total, bytes, out.view());
      for (uint32_t i = 0; i < nodes.size(); ++i) {
        xGlobal::WriteFormat(u"Recovering file number -> %u", i);
        xTree* node = nodes[i];
        if (node == nullptr) continue;
        // Two items from one folder share it: the second claim for the same node returns the same
        // name, and a folder found in place is not counted again.
        const std::optional<WString> path = AncestorPath(base, node, root, engine->outputNames, folders);
        xGlobal::Write(u"Start recovering the item");
        if (!path) {
          // Its folder could not be made; the account has heard of it.
        } else if (node->kind() == kTreeFile) {
          // A single file is counted here on a positive result, while `RecoverNode` does its own
          // counting through the references.
          if (engine->RecoverItem(nullptr, node, *path) > 0) ++files;
        } else {
          engine->RecoverNode(node, *path, folders, files);
        }
        xGlobal::Write(u"Recovering the item finished");
      }
    }
    ReportProgress(u"Ready", 100);
    // Time for a host's window to show the last progress.
    if (HostCallbackRegistered()) os::SleepMs(kReadyPauseMs);
    // Only the text for the form gets the line feed; `out` stays usable as a path.
    const WString shown = LongPathBreak(out);
    foldersOut = folders;
    filesOut = files;
    xGlobal::WriteFormat(u"Recovering process was finished. Total folders recovered -> %u, total files recovered -> %u",
                         folders, files);
    if (engine->silent)
      ReportShortStatus(u" done<br>");
    else
      PostMessageForm(WFormat(u"Recovered %d folders, %d files into\n%s", static_cast<int32_t>(folders),
                              static_cast<int32_t>(files), shown));
    account::Ended(abi::kEndedFinished);
    query.Finish(engine, abi::kAnswered);
  } catch (const UserCancelException&) {
    // The query is not finished here; that is left to whoever catches the exception.
    xGlobal::WriteException(u"xRecoverQuery::Execute - User exception was thrown");
    // No form closes a cancelled run: the account tells the host it is over.
    account::Ended(abi::kEndedCancelled);
    throw;
  } catch (const FileErrorException&) {
    // The low space check and the output folder code told the account their reason before
    // throwing, so only the end is added here.
    account::Ended(abi::kEndedFailed);
    if (passFailures) throw;
    if (engine->silent)
      ReportShortStatus(kSilentCannotWriteText);
    else
      PostMessageForm(kCannotWriteText);
    os::SleepMs(200);
    query.Finish(engine, abi::kAnswered);
  } catch (const std::exception&) {
    // Other failures, such as a missing tree, are logged without a message to the user, and the
    // query is still finished.
    xGlobal::WriteException(u"xRecoverQuery::Execute - Exception was thrown");
    account::Ended(abi::kEndedFailed);
    if (passFailures) throw;
    query.Finish(engine, abi::kAnswered);
  }
}

}  // namespace salvor
