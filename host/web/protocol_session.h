// The browse protocol as `salvor serve` drives it over the host kit, for many page
// requests at once: every query the plug-in hands over is taken in by a responder (on the
// plug-in's thread) into listings kept by folder, and a request waits for the answers it
// needs. Folders are read when the page opens them, never the whole tree at once.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/plugin_host.h"
#include "kit/query_records.h"
#include "web_json.h"

namespace salvor::web {

enum class ObjectKind { Volume, File, Folder };

// A volume, folder or file as the page sees it. Ids are the plug-in's node ids, unique
// in the source; the page names objects by them and by nothing else.
struct ObjectEntry {
  kit::ObjID id;
  ObjectKind kind = ObjectKind::File;
  uint64_t parent = 0;  // the id of the folder (or volume) that lists it; 1 for volumes
  std::u16string name, extension, sizeText, attributes, created;
  uint64_t size = 0;
  bool hasFolders = false, hasFiles = false;
  std::optional<bool> deleted;  // unknown for a folder whose attributes were not asked
};

// What the plug-in has answered so far for one folder's files.
struct ItemsSnapshot {
  // In arrival order. A file's entry lives as long as the session and never changes.
  std::vector<const ObjectEntry*> items;
  int32_t expected = -1;                  // the file count, once answered
  bool complete = false;
};

enum class Phase { Idle, Parsing, Ready, NothingToRecover, EngineFailed, Failed };

// A form the plug-in posted, waiting for the page to answer or dismiss it.
struct PendingForm {
  uint64_t number = 0;
  std::u16string name;  // the query class, e.g. u"qUserForm"
  kit::UserForm form;
};

class ProtocolSession {
 public:
  // What the page is told as it happens: a name and the facts.
  using Announce = std::function<void(const std::string& event, const Json& facts)>;

  // Installs the kit's decoders and a responder for every type they cover; the host must
  // not be registered yet.
  ProtocolSession(kit::PluginHost& host, Announce announce);
  ~ProtocolSession();
  ProtocolSession(const ProtocolSession&) = delete;
  ProtocolSession& operator=(const ProtocolSession&) = delete;

  // Starts the parse of an image path, or of the drive chosen in the drive form; the
  // outcome is announced ("phase"). False when a source was opened already or the
  // plug-in refused the request (`*why` says which).
  bool OpenSource(const std::u16string& path, std::string* why);
  bool OpenDrive(const kit::UserForm& answer, std::string* why);
  Phase phase() const;
  std::string phaseWords() const;
  std::u16string sourceName() const;

  // The drive form the plug-in answers the drive request with.
  std::optional<kit::UserForm> DriveForm(std::chrono::milliseconds wait, std::string* why);

  // The volumes (folder 1) or a folder's sub-folders, with their deleted marks. Copies: a
  // folder's mark may still arrive while the page reads it.
  std::optional<std::vector<ObjectEntry>> Folders(uint64_t folder, std::chrono::milliseconds wait, std::string* why);
  // A folder's files as far as they have arrived; waits until `enough` have, or all.
  std::optional<ItemsSnapshot> Items(uint64_t folder, size_t enough, std::chrono::milliseconds wait, std::string* why);
  std::optional<ObjectEntry> Find(uint64_t id) const;

  // Type 22 (volumes, and the source itself for id 1) or 23 for files and folders.
  std::optional<kit::DataInfo> Describe(uint64_t id, std::chrono::milliseconds wait, std::string* why);

  // Posts a recovery of these objects into `outDir`; the form that closes it is handed
  // to `closed` (on the plug-in's thread), instead of being shown as a dialog.
  bool StartRecovery(const std::u16string& outDir, const std::vector<kit::ObjID>& ids,
                     std::function<void(const kit::UserForm&)> closed, std::string* why);
  void CancelRecovery();
  // Stops waiting for the form that closes the recovery (it is then shown as any other).
  void ForgetRecovery();

  // The forms not yet answered, and the answer to one: a command its controls carry
  // (posted as the host protocol does), or 0 to dismiss it.
  std::vector<PendingForm> PendingForms() const;
  bool AnswerForm(uint64_t number, int32_t command, std::string* why);

 private:
  struct FolderState {
    std::vector<uint64_t> folders;
    std::vector<uint64_t> files;
    bool foldersAsked = false, foldersClosed = false, filesAsked = false, filesClosed = false;
    int32_t folderCount = -1, fileCount = -1;
    size_t attributesAsked = 0;  // sub-folders whose 22 was posted
  };

  void Take(const kit::QuerySnapshot& q);
  void TakeNode(const kit::NodeInfo& node);
  void TakeItem(const kit::ItemInfo& item);
  void TakeForm(const kit::QuerySnapshot& q, const kit::UserForm& form);
  void TakeNotice(const kit::QuerySnapshot& q, const kit::Notify& notice);
  void SetPhase(Phase phase, const std::string& words);
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait, const std::function<bool()>& done,
               std::string* why);
  bool Opening(std::string* why);

  kit::PluginHost& host_;
  Announce announce_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Phase phase_ = Phase::Idle;
  std::string phaseWords_;
  std::u16string source_;
  bool rootClosed_ = false;
  std::map<uint64_t, ObjectEntry> objects_;
  std::map<uint64_t, FolderState> folders_;
  std::map<std::pair<int32_t, uint64_t>, kit::DataInfo> described_;
  std::vector<PendingForm> forms_;
  std::optional<kit::UserForm> driveForm_;
  uint64_t nextForm_ = 1;
  std::function<void(const kit::UserForm&)> recoveryClosed_;
};

}  // namespace salvor::web
