// xBakDispetcher: the dispatcher of this plug-in. Beside the base's queues, threads and
// engines it opens a source (InitDispetcher), asks the questions before a parse (resume,
// orphaned folders, which drive), handles the answers and closes the source.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "dispatcher/dispetcher.h"
#include "platform/sync.h"
#include "records/s_init.h"

namespace salvor {

class xBakEngine;
class xBakHierarchy;
class xDllConnector;
class xProgress;
class xTree;
class xUserForm;

class xBakDispetcher : public xDispetcher {
 public:
  static constexpr int32_t kMaxRunning = 5;
  // How long a re-opening waits for the work still running on the old engines.
  static constexpr uint32_t kRetireWaitMs = 10000;

  xBakDispetcher(xQueryFactory* factory, abi::HostQueryCallback callback, uint32_t cookie);
  ~xBakDispetcher() override;

  // 1 when the parse engine could not be loaded, else 0.
  int32_t InitDispetcher(void* record, bool isReinit) override;
  int32_t HandleControl(uint8_t type, xBaseQuery* query) override;
  void Close() override;
  // Cancels everything: recoveries always, the parse when `flag` is non-zero.
  virtual void RequestCancel(int32_t flag);
  void ResetSourceState();
  // Command-line recovery: the source opened for the caller's thread with two busy
  // engines; the second engine, or null when the parse engine cannot be loaded.
  xBakEngine* InitCommandLine(const sInit& record);

  // Runs `read` on the parsed tree of the open source while nothing can change or free
  // it (the source lock, then the tree's change lock shared). False, without calling it,
  // when there is no parsed tree: no source, a parse runs, none finished, or it was
  // cancelled.
  bool ReadParsedTree(const std::function<void(const xTree& root)>& read);

  // For tests and the information views.
  const sInit& StoredRecord() const { return stored_; }
  const xDllConnector* Connector() const { return connector_.get(); }
  xBakHierarchy* Hierarchy() const { return hierarchy_.get(); }

 private:
  // What one opening built and a later one replaces: kept until no worker uses it.
  struct Generation {
    std::unique_ptr<xBakHierarchy> hierarchy;
    std::vector<xEngine*> engines;
    xEngine* mainEngine = nullptr;
  };

  int32_t OpenSource();
  void PostOrphanQuestion();
  void PostResumeQuestion();
  void PostDriveForm();
  void SendSourceStatus();
  void ReopenLog();
  void RetireCurrentGeneration();
  void ReleaseRetired(bool waitForWorkers);
  int32_t OnDriveChosen(xBaseQuery* query);
  int32_t ReinitWithStoredPath();

  sInit stored_;
  std::unique_ptr<xBakHierarchy> hierarchy_;
  std::unique_ptr<xProgress> progress_;
  std::unique_ptr<xDllConnector> connector_;
  std::atomic<uint8_t> orphanAnswered_{0};
  std::atomic<uint8_t> searchOrphaned_{0};
  os::RecursiveLock sourceLock_;
  std::vector<Generation> retired_;  // under the source lock
};

}  // namespace salvor
