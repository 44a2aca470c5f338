// The interactive protocol as `salvor browse` drives it over the host kit: a source
// opened (or a drive chosen in the drive form), the orphaned-folder question answered,
// the parse waited for, the tree walked level by level, and single requests (a node's
// properties, a file's preview, a recovery) answered.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kit/plugin_host.h"
#include "kit/query_records.h"

namespace salvor::cli {

enum NodeKind : int { kVolume = 0, kFile = 1, kFolder = 2 };

struct BrowseNode {
  kit::ObjID id;
  std::u16string name;
  int kind = kFolder;
  std::vector<size_t> children;  // indexes into BrowseTree::nodes: folders, then files
  // A file's columns.
  uint64_t size = 0;
  std::u16string sizeText, created, modified, attributes;
  // The engine marks these in its attributes.
  bool deleted = false;
  bool carved = false;  // found by its content, its name and place gone
};

struct BrowseTree {
  std::vector<BrowseNode> nodes;
  std::vector<size_t> volumes;
  // The first node with this id, or null.
  const BrowseNode* Find(uint64_t id) const;
};

enum class OpenOutcome { Parsed, NothingToRecover, EngineFailed };

class BrowseClient {
 public:
  // `interrupted` is polled while waiting; `progress` sees the parse's and the
  // recovery's progress reports (percent, action).
  BrowseClient(kit::PluginHost& host, const std::atomic<bool>& interrupted,
               std::function<void(uint32_t, const std::u16string&)> progress);

  // Each returns nullopt with the reason in words in `*why` (the plug-in stopped
  // answering, or the user interrupted).
  std::optional<OpenOutcome> OpenSource(const std::u16string& path, bool searchOrphaned, std::string* why);
  std::optional<kit::UserForm> AskDriveForm(std::string* why);
  std::optional<OpenOutcome> OpenDrive(const kit::UserForm& answer, bool searchOrphaned, std::string* why);
  std::optional<BrowseTree> Walk(std::string* why);
  // Each file's modification date, which the item answers of the walk do not carry: the
  // node table (22) of every file, asked all at once.
  bool AddModifiedDates(BrowseTree& tree, std::string* why);
  // Type 22 (a node's table, or the source's with the top-layer marker) or 23.
  std::optional<kit::DataInfo> Describe(int32_t type, const kit::ObjID& id, std::string* why);
  // The form that closes the recovery.
  std::optional<kit::UserForm> Recover(const std::u16string& outDir, const std::vector<kit::ObjID>& ids,
                                       std::string* why);
  bool interrupted() const { return interrupted_.load(); }

 private:
  using Key = std::tuple<uint64_t, uint64_t, uint64_t>;
  static Key KeyOf(const kit::BaseID& id) { return {id.id, id.root_id, id.sub_id}; }

  // Takes in everything received since the last call, waiting up to `waitMs` for more.
  void Pump(uint32_t waitMs);
  // Pumps until `done` holds; false when nothing arrives for the idle limit or the
  // user interrupts (`*why` says which).
  bool PumpUntil(const std::function<bool()>& done, std::string* why);
  std::optional<OpenOutcome> AwaitParse(bool searchOrphaned, std::string* why);
  void Take(const kit::QuerySnapshot& q);

  kit::PluginHost& host_;
  const std::atomic<bool>& interrupted_;
  std::function<void(uint32_t, const std::u16string&)> progress_;
  size_t read_ = 0;

  std::map<Key, std::vector<kit::NodeInfo>> nodes_;  // by the parent's identifier
  std::map<Key, std::vector<kit::ItemInfo>> items_;  // by the folder's identifier
  std::set<Key> nodesClosed_, itemsClosed_;
  std::map<Key, int32_t> folderCounts_, itemCounts_;
  struct Described {
    int32_t type;
    kit::DataAnswer answer;
  };
  std::vector<Described> described_;
  struct Named {
    std::u16string name;
    kit::UserForm form;
  };
  std::vector<Named> forms_;
  struct Notice {
    std::u16string name;
    kit::Notify notice;
  };
  std::vector<Notice> notices_;
};

}  // namespace salvor::cli
