// Who is told when a query's state byte changes. A queue indexes its queries by state;
// the state is written by many hands (the query's own Execute and Finish on an execution
// thread, the dispatcher, a host), so the queue cannot see every change itself. Every
// change made through SetState reaches the watchers registered for that query. A host
// writes the byte directly and is not seen here: a queue re-reads what it handed over.
#pragma once

namespace salvor {

class xBaseQuery;

class IStateWatcher {
 public:
  // Called with no lock of the caller's held but the registry's: it must not take a
  // lock that is held while Watch or Unwatch is called.
  virtual void StateChanged(xBaseQuery* query) = 0;

 protected:
  ~IStateWatcher() = default;
};

// One registration per call: a query queued twice is watched twice.
void WatchState(xBaseQuery* query, IStateWatcher* watcher);
void UnwatchState(xBaseQuery* query, IStateWatcher* watcher);
void NotifyStateChanged(xBaseQuery* query);

}  // namespace salvor
