#include "dispatcher/query_queue.h"

#include <algorithm>

namespace salvor {

xBaseQueue::xBaseQueue() : sentinel_{&sentinel_, &sentinel_, nullptr} {}

xBaseQueue::~xBaseQueue() { Clear(); }

void xBaseQueue::Add(xBaseQuery* query) {
  std::lock_guard guard(lock_);
  auto* node = new QueueNode{&sentinel_, sentinel_.prev, query};
  node->arrival = nextArrival_++;
  sentinel_.prev->next = node;
  sentinel_.prev = node;
  ++count_;
  nodesOf_.emplace(query, node);
  // Watched before its state is read, so no change falls between the two.
  WatchState(query, this);
  node->indexedState = query->State();
  node->indexedPriority = query->priority;
  node->indexedType = query->type;
  byState_[StateKey(node->indexedState, node->indexedPriority)].insert(node);
  byType_[node->indexedType].insert(node);
}

void xBaseQueue::Unindex(QueueNode* node) {
  auto state = byState_.find(StateKey(node->indexedState, node->indexedPriority));
  if (state != byState_.end()) {
    state->second.erase(node);
    if (state->second.empty()) byState_.erase(state);
  }
  auto type = byType_.find(node->indexedType);
  if (type != byType_.end()) {
    type->second.erase(node);
    if (type->second.empty()) byType_.erase(type);
  }
}

void xBaseQueue::Reindex(QueueNode* node) {
  const uint8_t state = node->query->State();
  const uint8_t priority = node->query->priority;
  const int32_t type = node->query->type;
  if (state == node->indexedState && priority == node->indexedPriority && type == node->indexedType) return;
  Unindex(node);
  node->indexedState = state;
  node->indexedPriority = priority;
  node->indexedType = type;
  byState_[StateKey(state, priority)].insert(node);
  byType_[type].insert(node);
}

void xBaseQueue::StateChanged(xBaseQuery* query) {
  std::lock_guard guard(changedLock_);
  changed_.push_back(query);
}

void xBaseQueue::Refresh() {
  std::vector<xBaseQuery*> changed;
  {
    std::lock_guard guard(changedLock_);
    changed.swap(changed_);
  }
  for (xBaseQuery* query : changed) {
    // One that has left the queue since is not looked at: it may be gone.
    auto [first, last] = nodesOf_.equal_range(query);
    for (auto it = first; it != last; ++it) Reindex(it->second);
  }
  for (QueueNode* node : handed_) Reindex(node);
}

void xBaseQueue::Unlink(QueueNode* position) {
  std::lock_guard guard(lock_);
  if (position == nullptr || position == &sentinel_) return;
  Unindex(position);
  handed_.erase(position);
  auto [first, last] = nodesOf_.equal_range(position->query);
  for (auto it = first; it != last; ++it) {
    if (it->second == position) {
      nodesOf_.erase(it);
      break;
    }
  }
  UnwatchState(position->query, this);
  position->prev->next = position->next;
  position->next->prev = position->prev;
  delete position;
  --count_;
}

void xBaseQueue::Remove(xBaseQuery* query) {
  std::lock_guard guard(lock_);
  std::vector<QueueNode*> nodes;
  auto [first, last] = nodesOf_.equal_range(query);
  for (auto it = first; it != last; ++it) nodes.push_back(it->second);
  for (QueueNode* node : nodes) Unlink(node);
}

void xBaseQueue::Clear() {
  std::lock_guard guard(lock_);
  for (QueueNode* node = sentinel_.next; node != &sentinel_;) {
    QueueNode* next = node->next;
    UnwatchState(node->query, this);
    delete node;
    node = next;
  }
  sentinel_.next = sentinel_.prev = &sentinel_;
  count_ = 0;
  byState_.clear();
  byType_.clear();
  nodesOf_.clear();
  handed_.clear();
  std::lock_guard changedGuard(changedLock_);
  changed_.clear();
}

void xBaseQueue::MarkHanded(xBaseQuery* query) {
  std::lock_guard guard(lock_);
  auto [first, last] = nodesOf_.equal_range(query);
  for (auto it = first; it != last; ++it) handed_.insert(it->second);
}

bool xBaseQueue::Contains(xBaseQuery* query) {
  std::lock_guard guard(lock_);
  return nodesOf_.contains(query);
}

template <typename Visit>
void xBaseQueue::VisitMatches(IQueueFinder& finder, Visit visit) {
  Refresh();
  QueueKey key;
  finder.Narrow(key);
  // Every candidate is asked again: the index may lag behind a change made meanwhile.
  auto over = [&](auto& nodes) {
    for (QueueNode* node : nodes) {
      if (finder.Matches(node->query) && !visit(node)) return;
    }
  };
  if (key.state && key.priority) {
    auto bucket = byState_.find(StateKey(*key.state, *key.priority));
    if (bucket != byState_.end()) over(bucket->second);
    return;
  }
  if (key.state) {
    auto first = byState_.lower_bound(StateKey(*key.state, 0));
    auto last = byState_.upper_bound(StateKey(*key.state, 255));
    if (first == last) return;
    if (std::next(first) == last) return over(first->second);
    std::vector<QueueNode*> nodes;
    for (auto it = first; it != last; ++it) nodes.insert(nodes.end(), it->second.begin(), it->second.end());
    std::sort(nodes.begin(), nodes.end(), ByArrival());
    return over(nodes);
  }
  if (key.type) {
    auto bucket = byType_.find(*key.type);
    if (bucket != byType_.end()) over(bucket->second);
    return;
  }
  for (QueueNode* node = sentinel_.next; node != &sentinel_; node = node->next) {
    if (finder.Matches(node->query) && !visit(node)) return;
  }
}

xBaseQuery* xBaseQueue::FindFirst(IQueueFinder& finder, QueueNode* start) {
  std::lock_guard guard(lock_);
  if (start != nullptr) {
    for (QueueNode* node = start; node != &sentinel_; node = node->next) {
      if (finder.Matches(node->query)) return node->query;
    }
    return nullptr;
  }
  xBaseQuery* found = nullptr;
  VisitMatches(finder, [&](QueueNode* node) {
    found = node->query;
    return false;
  });
  return found;
}

std::vector<xBaseQuery*> xBaseQueue::Select(IQueueFinder& finder) {
  std::lock_guard guard(lock_);
  std::vector<xBaseQuery*> found;
  VisitMatches(finder, [&](QueueNode* node) {
    found.push_back(node->query);
    return true;
  });
  return found;
}

std::vector<QueueNode*> xBaseQueue::SelectPositions(IQueueFinder& finder) {
  std::lock_guard guard(lock_);
  std::vector<QueueNode*> found;
  VisitMatches(finder, [&](QueueNode* node) {
    found.push_back(node);
    return true;
  });
  return found;
}

uint32_t xBaseQueue::Count(IQueueFinder& finder) {
  std::lock_guard guard(lock_);
  uint32_t n = 0;
  VisitMatches(finder, [&](QueueNode*) {
    ++n;
    return true;
  });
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
