/*
 * Leads the dispatcher's callback, which carries a number instead of an object, back to the
 * TestHost that registered under it. Record then stores a snapshot of the query, runs the test's
 * hook, sets the query Done unless held, and wakes WaitFor.
 */
#include "test_dispatcher.h"

namespace salvor::testing {
namespace {
std::mutex g_hostsLock;
std::vector<TestHost*> g_hosts;  // the cookie is an index here
}  // namespace

TestHost::TestHost() {
  std::lock_guard guard(g_hostsLock);
  cookie_ = static_cast<uint32_t>(g_hosts.size());
  g_hosts.push_back(this);
}

TestHost::~TestHost() {
  std::lock_guard guard(g_hostsLock);
  // The slot is emptied, not erased, so the cookies of later hosts still match their indexes.
  g_hosts[cookie_] = nullptr;
}

void SALVOR_CDECL TestHost::Callback(uint32_t cookie, void* query) {
  TestHost* host;
  {
    std::lock_guard guard(g_hostsLock);
    host = cookie < g_hosts.size() ? g_hosts[cookie] : nullptr;
  }
  if (host != nullptr) host->Record(static_cast<xBaseQuery*>(query));
}

void TestHost::Record(xBaseQuery* query) {
  {
    std::lock_guard guard(lock_);
    seen_.push_back({query->type, query->State(), query->priority, query->deliveries, query->name});
  }
  if (onHandOver) onHandOver(query);
  // Record does not touch the query after this, since a Done query may be purged by the
  // dispatcher. That is why the snapshot is taken first.
  if (!hold.load()) query->SetState(abi::kDone);
  changed_.notify_all();
}

std::vector<HandOver> TestHost::Seen() {
  std::lock_guard guard(lock_);
  return seen_;
}

size_t TestHost::CountOfType(int32_t type) {
  std::lock_guard guard(lock_);
  size_t n = 0;
  for (const HandOver& h : seen_) n += h.type == type;
  return n;
}

bool TestHost::WaitFor(int32_t type, uint32_t timeoutMs) {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
    for (const HandOver& h : seen_) {
      if (h.type == type) return true;
    }
    return false;
  });
}

}  // namespace salvor::testing
