/*
 * Keeps queries in a circular doubly linked list closed by a sentinel, so an empty queue and the
 * list's ends need no special case. Finders pick queries or nodes and workers act on them, both
 * called with the queue's lock held. The compositions join the two: a finder selects a list, or
 * the whole queue is taken, and a worker goes over it, leaving the nodes linked. Methods call one
 * another under the lock, which therefore must stay recursive.
 */
#include "dispatcher/query_queue.h"

#include <mutex>

namespace salvor {

xBaseQueue::xBaseQueue() : sentinel_{&sentinel_, &sentinel_, nullptr} {}

xBaseQueue::~xBaseQueue() { Clear(); }

void xBaseQueue::Add(xBaseQuery* query) {
  std::lock_guard guard(lock_);
  // Allocated before any link changes, so a failed allocation leaves the queue as it was.
  auto* node = new QueueNode{&sentinel_, sentinel_.prev, query};
  sentinel_.prev->next = node;
  sentinel_.prev = node;
  ++count_;
}

void xBaseQueue::Unlink(QueueNode* position) {
  std::lock_guard guard(lock_);
  if (position == nullptr || position == &sentinel_) return;
  position->prev->next = position->next;
  position->next->prev = position->prev;
  delete position;
  --count_;
}

void xBaseQueue::Remove(xBaseQuery* query) {
  std::lock_guard guard(lock_);
  for (QueueNode* node = sentinel_.next; node != &sentinel_;) {
    QueueNode* next = node->next;
    if (node->query == query) Unlink(node);
    node = next;
  }
}

void xBaseQueue::Clear() {
  std::lock_guard guard(lock_);
  for (QueueNode* node = sentinel_.next; node != &sentinel_;) {
    QueueNode* next = node->next;
    delete node;
    node = next;
  }
  // Until here the sentinel still points at deleted nodes.
  sentinel_.next = sentinel_.prev = &sentinel_;
  count_ = 0;
}

xBaseQuery* xBaseQueue::FindFirst(IQueueFinder& finder, QueueNode* start) {
  std::lock_guard guard(lock_);
  // A given start must be a node still linked here, and is itself tested first; the loop ends only
  // at this queue's sentinel.
  for (QueueNode* node = start ? start : sentinel_.next; node != &sentinel_; node = node->next) {
    if (finder.Matches(node->query)) return node->query;
  }
  return nullptr;
}

std::vector<xBaseQuery*> xBaseQueue::Select(IQueueFinder& finder) {
  std::lock_guard guard(lock_);
  std::vector<xBaseQuery*> found;
  for (QueueNode* node = sentinel_.next; node != &sentinel_; node = node->next) {
    if (finder.Matches(node->query)) found.push_back(node->query);
  }
  return found;
}

std::vector<QueueNode*> xBaseQueue::SelectPositions(IQueueFinder& finder) {
  std::lock_guard guard(lock_);
  std::vector<QueueNode*> found;
  for (QueueNode* node = sentinel_.next; node != &sentinel_; node = node->next) {
    // Nodes can be deleted once the lock is released, so a caller who unlinks them needs OwnLock
    // across both calls.
    if (finder.Matches(node->query)) found.push_back(node);
  }
  return found;
}

uint32_t xBaseQueue::Count(IQueueFinder& finder) {
  std::lock_guard guard(lock_);
  uint32_t n = 0;
  for (QueueNode* node = sentinel_.next; node != &sentinel_; node = node->next) {
    if (finder.Matches(node->query)) ++n;
  }
  return n;
}

void xBaseQueue::ForEach(IQueueWorker& worker, std::vector<xBaseQuery*>* list) {
  std::lock_guard guard(lock_);
  if (list != nullptr) {
    // The worker gets the address of the list's slot, so replacing the pointer there does not
    // touch the queue.
    for (xBaseQuery*& query : *list) worker.Apply(&query);
    return;
  }
  for (QueueNode* node = sentinel_.next; node != &sentinel_; node = node->next) worker.Apply(&node->query);
}

bool xBaseQueue::IsEmpty() { return Size() == 0; }

uint32_t xBaseQueue::Size() {
  std::lock_guard guard(lock_);
  return count_;
}

void xBaseQueue::FreeByType(int32_t type) {
  QueueTypeFinder finder(type);
  QueryFree worker;
  // Held over both steps, so a query cannot leave the queue between its selection and the worker's
  // turn.
  std::lock_guard guard(lock_);
  auto list = Select(finder);
  ForEach(worker, &list);
}

void xBaseQueue::FreeByColor(uint64_t color) {
  QueueColorFinder finder(color);
  QueryFree worker;
  std::lock_guard guard(lock_);
  auto list = Select(finder);
  ForEach(worker, &list);
}

void xBaseQueue::FreeAll() {
  QueryFree worker;
  ForEach(worker);
}

void xBaseQueue::MakeAllDone() {
  QueryExplicitFree worker;
  ForEach(worker);
}

void xBaseQueue::TerminateAll() {
  QueryTerminator worker;
  ForEach(worker);
}

}  // namespace salvor
