// Actions applied to queued queries, each given the place where a query pointer is kept.
#pragma once
#include "queries/base_query.h"

namespace salvor {

class IQueueWorker {
 public:
  virtual void Apply(xBaseQuery** position) = 0;

 protected:
  ~IQueueWorker() = default;
};

// Marks Done what is not running, not a control-only query and not an internal cancel.
class QueryFree final : public IQueueWorker {
 public:
  void Apply(xBaseQuery** position) override;
};

// Marks every query Done, running ones included.
class QueryExplicitFree final : public IQueueWorker {
 public:
  void Apply(xBaseQuery** position) override;
};

// Stops the query's execution thread by force.
class QueryTerminator final : public IQueueWorker {
 public:
  void Apply(xBaseQuery** position) override;
};

}  // namespace salvor
