#include "queries/base_query.h"

#include "base/wformat.h"
#include "platform/clock.h"
#include "queries/engine.h"

namespace salvor {

xBaseQuery::xBaseQuery(int32_t queryType) : xBaseQuery() { type = queryType; }

xBaseQuery::xBaseQuery() {
  stamp.store(os::TickCount());
  id = os::TickCount();
}

xBaseQuery::~xBaseQuery() = default;

void xBaseQuery::Execute(xEngine*) { (void)Describe(); }

void xBaseQuery::Finish(xEngine* executingEngine, int32_t state) {
  engine.store(nullptr);
  stamp.store(os::TickCount());
  if (executingEngine != nullptr) executingEngine->freeFlag.store(1);
  SetState(static_cast<uint8_t>(state & 0xFF));
  // Last: once no thread is attached the dispatcher may free this query.
  thread.store(nullptr);
}

void xBaseQuery::Abort() {
  if (xEngine* running = engine.load()) running->Cancel(sCancel(1, 1));
}

void xBaseQuery::Release() {
  if (thread.load() == nullptr) Destroy(true);
}

void xBaseQuery::Destroy(bool freeMemory) { DestroyQueryAs(this, freeMemory); }

void* xBaseQuery::GetControlRecord() { return nullptr; }

WString xBaseQuery::Describe() { return WString(u"test"); }

WString xBaseQuery::DescribeDone() { return WFormat(u"%s done!", Describe()); }

WString xBaseQuery::Identify() { return WFormat(u"%s[id=%x]", name, id); }

void xBaseQuery::KillThread() {
  if (os::Thread* running = thread.load()) {
    // One that cannot be stopped is the dispatcher's still: its list of execution
    // threads holds it, and the stop that follows there keeps what it touches alive.
    (void)running->ForceStop(0xFFFFFFFFu);
    thread.store(nullptr);
  }
}

bool xBaseQuery::Supersedes(xBaseQuery*) { return false; }

}  // namespace salvor
