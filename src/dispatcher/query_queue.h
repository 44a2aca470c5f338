// xBaseQueue / xDspchQueue: every query the dispatcher holds outside its fast delivery
// list, in arrival order. A thread-safe list of pointers: it never creates, copies or
// deletes a query. Its own lock is the innermost lock of the dispatcher; no operation
// calls back into the dispatcher.
#pragma once
#include <cstdint>
#include <vector>

#include "dispatcher/queue_finders.h"
#include "dispatcher/queue_workers.h"
#include "platform/sync.h"

namespace salvor {

struct QueueNode {
  QueueNode* next;
  QueueNode* prev;
  xBaseQuery* query;
};

class xBaseQueue {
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
  // Unlinks one node found by SelectPositions; the sentinel is never unlinked.
  void Unlink(QueueNode* position);
  os::RecursiveLock& OwnLock() { return lock_; }

  // The named compositions.
  void FreeByType(int32_t type);
  void FreeByColor(uint64_t color);
  void FreeAll();
  void MakeAllDone();
  void TerminateAll();

 private:
  QueueNode sentinel_;
  uint32_t count_ = 0;
  os::RecursiveLock lock_;
};

class xDspchQueue final : public xBaseQueue {};

}  // namespace salvor
