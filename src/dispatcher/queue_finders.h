// Predicates over queued queries. A finder may hold a next finder that its Matches
// consults (a state finder chained to a priority or type finder); finders are built on
// the caller's stack for one question.
#pragma once
#include <cstdint>
#include <optional>

#include "queries/base_query.h"

namespace salvor {

// What a chain of finders requires of every query it matches: the queue looks only
// where such queries are kept.
struct QueueKey {
  std::optional<uint8_t> state;
  std::optional<uint8_t> priority;
  std::optional<int32_t> type;
};

class IQueueFinder {
 public:
  virtual bool Matches(xBaseQuery* query) = 0;
  // True without a next finder, otherwise the next finder's answer.
  virtual bool MatchesNext(xBaseQuery* query);
  // Adds this finder's requirement (and its chain's) to `key`; none by default.
  virtual void Narrow(QueueKey& key);

 protected:
  IQueueFinder(uint64_t comparison, IQueueFinder* nextFinder) : value(comparison), next(nextFinder) {}
  ~IQueueFinder() = default;

  uint32_t unused = 0;
  uint64_t value;
  IQueueFinder* next;
};

class QueuePriorityFinder final : public IQueueFinder {
 public:
  explicit QueuePriorityFinder(uint8_t priority, IQueueFinder* nextFinder = nullptr)
      : IQueueFinder(priority, nextFinder) {}
  bool Matches(xBaseQuery* query) override;
  void Narrow(QueueKey& key) override;
};

class QueueFlagFinder final : public IQueueFinder {
 public:
  explicit QueueFlagFinder(uint8_t state, IQueueFinder* nextFinder = nullptr) : IQueueFinder(state, nextFinder) {}
  bool Matches(xBaseQuery* query) override;
  void Narrow(QueueKey& key) override;
};

// Does not consult a next finder.
class QueueTypeFinder final : public IQueueFinder {
 public:
  explicit QueueTypeFinder(int32_t type) : IQueueFinder(static_cast<uint64_t>(static_cast<int64_t>(type)), nullptr) {}
  bool Matches(xBaseQuery* query) override;
  void Narrow(QueueKey& key) override;
};

// Queries tagged with a color other than the value; untagged ones never match.
class QueueColorFinder final : public IQueueFinder {
 public:
  explicit QueueColorFinder(uint64_t color) : IQueueFinder(color, nullptr) {}
  bool Matches(xBaseQuery* query) override;
};

}  // namespace salvor
