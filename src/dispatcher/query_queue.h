// xBaseQueue / xDspchQueue: every query the dispatcher holds outside its fast delivery
// list, in arrival order. A thread-safe list of pointers: it never creates, copies or
// deletes a query. Its own lock is the innermost lock of the dispatcher; no operation
// calls back into the dispatcher.
//
// Besides the list, the queries are indexed by state and priority and by type, so that
// a finder visits only the queries it can match and a round costs what it does, not
// what is queued. Each index keeps arrival order. A state set through SetState reaches
// the index by the query's state watch; a host writes the byte directly, so a query
// handed to the host is read again at every look-up while it stays queued.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dispatcher/queue_finders.h"
#include "dispatcher/queue_workers.h"
#include "platform/sync.h"
#include "queries/state_watch.h"

namespace salvor {

struct QueueNode {
  QueueNode* next;
  QueueNode* prev;
  xBaseQuery* query;
  uint64_t arrival = 0;
  // Where the index keeps the node: the state and priority last seen.
  uint8_t indexedState = 0;
  uint8_t indexedPriority = 0;
  int32_t indexedType = 0;
};

class xBaseQueue : private IStateWatcher {
 public:
  xBaseQueue();
  virtual ~xBaseQueue();  // frees the nodes only
  xBaseQueue(const xBaseQueue&) = delete;
  xBaseQueue& operator=(const xBaseQueue&) = delete;

  void Add(xBaseQuery* query);
  // Unlinks every node that holds the query.
  void Remove(xBaseQuery* query);
  void Clear();
  xBaseQuery* FindFirst(IQueueFinder& finder, QueueNode* start = nullptr);
  std::vector<xBaseQuery*> Select(IQueueFinder& finder);
  std::vector<QueueNode*> SelectPositions(IQueueFinder& finder);
  uint32_t Count(IQueueFinder& finder);
  // Over `list` when given, otherwise over the queue itself; under the queue's lock.
  void ForEach(IQueueWorker& worker, std::vector<xBaseQuery*>* list = nullptr);
  bool IsEmpty();
  uint32_t Size();
  bool Contains(xBaseQuery* query);
  // Unlinks one node found by SelectPositions; the sentinel is never unlinked.
  void Unlink(QueueNode* position);
  // The query goes to the host, which may write its state unseen from now on.
  void MarkHanded(xBaseQuery* query);
  os::RecursiveLock& OwnLock() { return lock_; }

  // The named compositions.
  void FreeByType(int32_t type);
  void FreeByColor(uint64_t color);
  void FreeAll();
  void MakeAllDone();
  void TerminateAll();

 private:
  struct ByArrival {
    bool operator()(const QueueNode* a, const QueueNode* b) const { return a->arrival < b->arrival; }
  };
  using Bucket = std::set<QueueNode*, ByArrival>;
  static uint16_t StateKey(uint8_t state, uint8_t priority) { return static_cast<uint16_t>(state << 8 | priority); }

  void StateChanged(xBaseQuery* query) override;
  // Brings the index up to what the queries say now.
  void Refresh();
  void Reindex(QueueNode* node);
  void Unindex(QueueNode* node);
  // The queries a finder may match, in arrival order: from the index where the finder
  // names a state or a type, otherwise the whole list.
  std::vector<QueueNode*> Candidates(IQueueFinder& finder);
  template <typename Visit>
  void VisitMatches(IQueueFinder& finder, Visit visit);

  QueueNode sentinel_;
  uint32_t count_ = 0;
  uint64_t nextArrival_ = 1;
  std::map<uint16_t, Bucket> byState_;  // state << 8 | priority
  std::unordered_map<int32_t, Bucket> byType_;
  std::unordered_multimap<xBaseQuery*, QueueNode*> nodesOf_;
  std::unordered_set<QueueNode*> handed_;
  os::RecursiveLock lock_;
  // Changes told by the state watch; taken in at the next look-up. Innermost of all.
  std::mutex changedLock_;
  std::vector<xBaseQuery*> changed_;
};

class xDspchQueue final : public xBaseQueue {};

}  // namespace salvor
