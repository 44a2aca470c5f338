/*
 * Drives the plug-in as a host would: it posts queries and turns the answers, which arrive later
 * and in no fixed order, into results the caller can use. Received snapshots are pumped in order
 * into maps and lists, filed by parent or by kind. A request remembers how long the list it
 * watches is, posts its query, then pumps until a condition on the newer entries holds.
 * Interruption and long silence end such a wait with a reason in `why`. A source or drive has to
 * be opened before its tree is walked, and recovery takes ids from that tree.
 */
#include "browse_client.h"

#include <algorithm>
#include <any>
#include <chrono>

#include "abi/query_types.h"
#include "kit/item_fields.h"
#include "kit/posted_ids.h"
#include "kit/posted_init.h"
#include "kit/posted_recover.h"
#include "kit/posted_text.h"
#include "kit/posted_user_form.h"

namespace salvor::cli {
namespace {

// The plug-in reports progress while it works; this long a silence means it stopped.
constexpr auto kIdleLimit = std::chrono::seconds(120);
// The longest single wait for news, so an interruption is noticed within about a fifth of a second
// even when the plug-in is silent.
constexpr uint32_t kPumpSliceMs = 200;

// The question is known by the commands its controls carry, not by the form's name.
bool AsksAboutOrphanedFolders(const kit::UserForm& form) {
  for (const kit::Control& c : form.controls)
    if (c.cmd == query_type::kSearchOrphaned || c.cmd == query_type::kNoSearchOrphaned) return true;
  return false;
}

}  // namespace

// Compares the id alone, in a linear search. The pointer goes stale once `nodes` grows.
const BrowseNode* BrowseTree::Find(uint64_t id) const {
  for (const BrowseNode& n : nodes)
    if (n.id.own.id == id) return &n;
  return nullptr;
}

BrowseClient::BrowseClient(kit::PluginHost& host, const std::atomic<bool>& interrupted,
                           std::function<void(uint32_t, const std::u16string&)> progress)
    : host_(host), interrupted_(interrupted), progress_(std::move(progress)) {}

// Files one snapshot where the waiting conditions look for it. The pointer form of any_cast gives
// null when the record holds another type, so a mismatched record is dropped rather than thrown
// on.
void BrowseClient::Take(const kit::QuerySnapshot& q) {
  const std::any& r = q.record;
  switch (q.type) {
    case query_type::kNode:
      if (const auto* node = std::any_cast<kit::NodeInfo>(&r)) nodes_[KeyOf(node->info.id.parent)].push_back(*node);
      break;
    case query_type::kItem:
    case query_type::kItemUntagged:
      if (const auto* item = std::any_cast<kit::ItemInfo>(&r)) items_[KeyOf(item->info.id.parent)].push_back(*item);
      break;
    // The closing marks name the folder whose listing ended. They are kept apart from the entries
    // because they may come before the last of them.
    case query_type::kNodesReaded:
      if (const auto* id = std::any_cast<kit::ObjID>(&r)) nodesClosed_.insert(KeyOf(id->own));
      break;
    case query_type::kItemsReaded:
      if (const auto* id = std::any_cast<kit::ObjID>(&r)) itemsClosed_.insert(KeyOf(id->own));
      break;
    case query_type::kSubCnt:
      if (const auto* c = std::any_cast<kit::CountAnswer>(&r)) folderCounts_[KeyOf(c->request.own)] = c->count;
      break;
    case query_type::kItemsCnt:
      if (const auto* c = std::any_cast<kit::CountAnswer>(&r)) itemCounts_[KeyOf(c->request.own)] = c->count;
      break;
    case query_type::kDataNode:
    case query_type::kDataItem:
      // The query type is stored too, since the same object can be described both as a node and as
      // an item.
      if (const auto* d = std::any_cast<kit::DataAnswer>(&r)) described_.push_back({q.type, *d});
      break;
    case query_type::kUserForm:
      if (const auto* form = std::any_cast<kit::UserForm>(&r)) forms_.push_back({q.name, *form});
      break;
    case query_type::kNotify:
      if (const auto* notice = std::any_cast<kit::Notify>(&r)) notices_.push_back({q.name, *notice});
      break;
    case query_type::kProgress:
    case query_type::kShortStatus:
      if (const auto* p = std::any_cast<kit::Progress>(&r); p && progress_) progress_(p->percent, p->action);
      break;
    case query_type::kProgressEx:
      if (const auto* p = std::any_cast<kit::ProgressEx>(&r); p && progress_)
        progress_(p->progress.percent, p->progress.action);
      break;
    default:
      break;
  }
}

// `read_` counts the snapshots already taken and is the index of the next one. Everything the
// client knows comes in through here, so nothing in its maps and lists changes between two pumps.
void BrowseClient::Pump(uint32_t waitMs) {
  host_.WaitForMoreThan(read_, waitMs);
  for (const kit::QuerySnapshot& q : host_.ReceivedFrom(read_)) {
    ++read_;
    Take(q);
  }
}

// The condition is tested first, so an answer already taken counts even when an interruption came
// meanwhile. `why` is written only on failure.
bool BrowseClient::PumpUntil(const std::function<bool()>& done, std::string* why) {
  auto lastNews = std::chrono::steady_clock::now();
  for (;;) {
    if (done()) return true;
    if (interrupted_.load()) {
      *why = "interrupted";
      return false;
    }
    const size_t before = read_;
    Pump(kPumpSliceMs);
    const auto now = std::chrono::steady_clock::now();
    // Any snapshot restarts the clock, progress included: a parse of an hour that reports every
    // 100 seconds goes on, while one silent for just over 120 seconds is given up.
    if (read_ != before) lastNews = now;
    else if (now - lastNews > kIdleLimit) {
      *why = "the plug-in stopped answering";
      return false;
    }
  }
}

// The marks may be set after the query was posted: replies enter these lists only through Pump,
// which has not run since.
std::optional<OpenOutcome> BrowseClient::AwaitParse(bool searchOrphaned, std::string* why) {
  size_t formsSeen = forms_.size(), noticesSeen = notices_.size();
  std::optional<OpenOutcome> outcome;
  const bool ended = PumpUntil(
      [&] {
        // The cursors live outside the condition and move on with each call, so a form is handled
        // once and the orphan question is not answered again on the next slice.
        for (; formsSeen < forms_.size(); ++formsSeen) {
          const Named& f = forms_[formsSeen];
          if (AsksAboutOrphanedFolders(f.form))
            host_.Post(searchOrphaned ? query_type::kSearchOrphaned : query_type::kNoSearchOrphaned, nullptr);
          else if (f.name == u"qNdrForm") outcome = OpenOutcome::NothingToRecover;
        }
        // Notices are looked at after the forms, so when both arrive in one slice the notice
        // decides the outcome.
        for (; noticesSeen < notices_.size(); ++noticesSeen) {
          const Notice& n = notices_[noticesSeen];
          if (n.name == u"qParseCompleate") outcome = OpenOutcome::Parsed;
          else if (n.name == u"qNodataToRecover" || n.name == u"qNdrWithWorm") outcome = OpenOutcome::NothingToRecover;
          // The plain notice with code 1 and type 3: the format library could not be loaded.
          else if (n.name == u"qNotify" && n.notice.code == 1 && n.notice.type == 3) outcome = OpenOutcome::EngineFailed;
        }
        return outcome.has_value();
      },
      why);
  if (!ended) return std::nullopt;
  return outcome;
}

std::optional<OpenOutcome> BrowseClient::OpenSource(const std::u16string& path, bool searchOrphaned,
                                                     std::string* why) {
  // A host shows the source as the root of its tree first; the plug-in keeps the path
  // for the source's description.
  host_.Post(query_type::kTreeRoot, kit::PostedText(path));
  kit::Init init;
  init.fname = path;
  // A non-zero result is a refusal; waiting for a parse would then only run into the idle limit.
  if (host_.Post(query_type::kInit, kit::PostedInit(init)) != 0) {
    *why = "the plug-in refused the source";
    return std::nullopt;
  }
  return AwaitParse(searchOrphaned, why);
}

// Asks for the drive dialog and waits for a form with dialog id 7; other forms that arrive
// meanwhile stay in `forms_`.
std::optional<kit::UserForm> BrowseClient::AskDriveForm(std::string* why) {
  const size_t seen = forms_.size();
  host_.Post(query_type::kOpenDiscForm, nullptr);
  const kit::UserForm* found = nullptr;
  if (!PumpUntil(
          [&] {
            for (size_t i = seen; i < forms_.size(); ++i)
              if (forms_[i].form.idDialog == 7) found = &forms_[i].form;
            return found != nullptr;
          },
          why))
    return std::nullopt;
  // `found` points into `forms_`, which could move as it grows. No pump runs between finding the
  // form and this copy.
  return *found;
}

std::optional<OpenOutcome> BrowseClient::OpenDrive(const kit::UserForm& answer, bool searchOrphaned,
                                                    std::string* why) {
  if (host_.Post(query_type::kOpenDisc, kit::PostedUserForm(answer)) != 0) {
    *why = "the plug-in refused the drive";
    return std::nullopt;
  }
  return AwaitParse(searchOrphaned, why);
}

// Builds the tree breadth first, one level per round, so a parent stands before its children in
// `nodes`. When a wait fails, the partly built tree is dropped.
std::optional<BrowseTree> BrowseClient::Walk(std::string* why) {
  BrowseTree tree;
  const kit::ObjID top = kit::TopLayerMarker();
  const size_t noticesSeen = notices_.size();
  host_.Post(query_type::kRootLayer, nullptr);
  // The notice with 2 and 3 closes the root layer, but notices take the fast path and
  // may overtake the nodes: the number of volumes (18 for the top-layer marker) says
  // how many to wait for.
  host_.Post(query_type::kSubCnt, kit::PostedObjID(top));
  const Key topKey = KeyOf(top.own);
  if (!PumpUntil(
          [&] {
            bool closed = false;
            for (size_t i = noticesSeen; i < notices_.size(); ++i)
              closed = closed || (notices_[i].notice.code == 2 && notices_[i].notice.type == 3);
            const auto count = folderCounts_.find(topKey);
            // A negative count is taken as zero; cast to size_t as it stands, -1 would be a number
            // no list reaches.
            return closed && count != folderCounts_.end() &&
                   nodes_[topKey].size() >= static_cast<size_t>(std::max(count->second, 0));
          },
          why))
    return std::nullopt;
  for (const kit::NodeInfo& volume : nodes_[KeyOf(top.own)]) {
    // Nodes refer to each other by index, because `nodes` moves its elements as it grows.
    tree.volumes.push_back(tree.nodes.size());
    BrowseNode node;
    node.id = volume.info.id;
    node.name = volume.name;
    node.kind = kVolume;
    tree.nodes.push_back(std::move(node));
  }

  std::vector<size_t> level = tree.volumes;
  while (!level.empty()) {
    // The whole level is asked for before any waiting, four queries a folder: 3 folders make 12
    // posts, answered in whatever order the plug-in manages.
    for (size_t index : level) {
      const kit::PostedObjID folder(tree.nodes[index].id);
      for (int32_t type : {query_type::kSubLayer, query_type::kSubCnt, query_type::kItems, query_type::kItemsCnt})
        host_.Post(type, folder);
    }
    // A folder is complete when both listings are closed, both counts are known and that many
    // entries have come. With a count of 3 and two nodes received, the wait goes on even though
    // the closing mark is there.
    const auto answered = [&](size_t index) {
      const Key key = KeyOf(tree.nodes[index].id.own);
      const auto folders = folderCounts_.find(key);
      const auto files = itemCounts_.find(key);
      return nodesClosed_.count(key) && itemsClosed_.count(key) && folders != folderCounts_.end() &&
             files != itemCounts_.end() && nodes_[key].size() >= static_cast<size_t>(std::max(folders->second, 0)) &&
             items_[key].size() >= static_cast<size_t>(std::max(files->second, 0));
    };
    if (!PumpUntil([&] { return std::all_of(level.begin(), level.end(), answered); }, why)) return std::nullopt;

    std::vector<size_t> next;
    for (size_t index : level) {
      const Key key = KeyOf(tree.nodes[index].id.own);
      // Collected apart and stored at the end, since each push_back below may move the node that
      // `index` names. Sub-folders come first, then files.
      std::vector<size_t> children;
      for (const kit::NodeInfo& sub : nodes_[key]) {
        children.push_back(tree.nodes.size());
        next.push_back(tree.nodes.size());
        BrowseNode folder;
        folder.id = sub.info.id;
        folder.name = sub.name;
        folder.kind = kFolder;
        tree.nodes.push_back(std::move(folder));
      }
      // Item answers come from several workers in any order: the engine's ids give its order.
      std::vector<kit::ItemInfo> files = items_[key];
      std::stable_sort(files.begin(), files.end(),
                       [](const kit::ItemInfo& a, const kit::ItemInfo& b) { return a.info.id.own.id < b.info.id.own.id; });
      // A field the item lacks leaves its default in the node. The size is kept both as shown and
      // as a number; the two flags are read from the attributes text.
      for (const kit::ItemInfo& item : files) {
        BrowseNode file;
        file.id = item.info.id;
        file.name = item.text;
        file.kind = kFile;
        if (const kit::Field* f = kit::FieldNamed(item, u"Size, bytes")) {
          file.sizeText = f->text;
          file.size = kit::SizeOfGroupedText(f->text);
        }
        if (const kit::Field* f = kit::FieldNamed(item, u"Created")) file.created = f->text;
        if (const kit::Field* f = kit::FieldNamed(item, u"Attributes")) file.attributes = f->text;
        file.deleted = file.attributes.find(u"DELETED") != std::u16string::npos;
        file.carved = file.attributes.find(u"CARVED") != std::u16string::npos;
        children.push_back(tree.nodes.size());
        tree.nodes.push_back(std::move(file));
      }
      tree.nodes[index].children = std::move(children);
    }
    // Only folders go into the next level, so the loop ends at the first level without
    // sub-folders.
    level = std::move(next);
  }
  return tree;
}

// `type` has to be one of the two data queries, as only their answers reach `described_`. Answers
// from before the post are skipped, so an older description of the same object is not returned.
std::optional<kit::DataInfo> BrowseClient::Describe(int32_t type, const kit::ObjID& id, std::string* why) {
  const size_t seen = described_.size();
  host_.Post(type, kit::PostedObjID(id));
  std::optional<kit::DataInfo> answer;
  if (!PumpUntil(
          [&] {
            for (size_t i = seen; i < described_.size() && !answer; ++i)
              if (described_[i].type == type && KeyOf(described_[i].answer.request.own) == KeyOf(id.own))
                answer = described_[i].answer.answer;
            return answer.has_value();
          },
          why))
    return std::nullopt;
  return answer;
}

// Posts a query for every file at once, then ticks the files off as their answers come. With no
// files it succeeds without waiting. On failure the dates already found stay in the tree.
bool BrowseClient::AddModifiedDates(BrowseTree& tree, std::string* why) {
  std::map<Key, size_t> waiting;
  for (size_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i].kind == kFile) waiting[KeyOf(tree.nodes[i].id.own)] = i;
  const size_t seen = described_.size();
  for (const auto& [key, index] : waiting) {
    // The table is found by the node's kind: the item answers carry none.
    kit::ObjID id = tree.nodes[index].id;
    id.own.type = kFile;
    host_.Post(query_type::kDataNode, kit::PostedObjID(id));
  }
  size_t looked = seen;
  return PumpUntil(
      [&] {
        for (; looked < described_.size(); ++looked) {
          if (described_[looked].type != query_type::kDataNode) continue;
          const auto found = waiting.find(KeyOf(described_[looked].answer.request.own));
          if (found == waiting.end()) continue;
          for (const kit::Data& view : described_[looked].answer.answer.views)
            for (const auto& row : view.table.rows)
              if (row.size() > 1 && row[0] == u"Modified:") tree.nodes[found->second].modified = row[1];
          // Ticked off even when no "Modified:" row was found, or a file without a date would hold
          // up the wait until the idle limit.
          waiting.erase(found);
        }
        return waiting.empty();
      },
      why);
}

// The first form to arrive after the post is taken as the plug-in's reply, whatever its name or
// dialog id; the caller has to tell from its content how the recovery went.
std::optional<kit::UserForm> BrowseClient::Recover(const std::u16string& outDir, const std::vector<kit::ObjID>& ids,
                                                   std::string* why) {
  const size_t seen = forms_.size();
  if (host_.Post(query_type::kRecover, kit::PostedRecover({outDir, ids, {}})) != 0) {
    *why = "the plug-in refused the recovery";
    return std::nullopt;
  }
  if (!PumpUntil([&] { return forms_.size() > seen; }, why)) return std::nullopt;
  return forms_[seen].form;
}

}  // namespace salvor::cli
