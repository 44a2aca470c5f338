// xBaseQuery: the object the host and the plug-in exchange. The host reads and writes
// its fields by offset and calls its operations through the table, so the members
// below mirror abi::QueryView in order and the virtual operations keep their slots.
//
// Fields that one thread writes while another reads them without the queue lock
// (`engine`, `thread`, `stamp`, `flag`) are atomics of the plain field's size.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "abi/protocol_numbers.h"
#include "abi/query_layout.h"
#include "base/wstring.h"
#include "platform/thread.h"
#include "queries/state_watch.h"

namespace salvor {

class xEngine;

using abi::QueryState;

class xBaseQuery {
 public:
  explicit xBaseQuery(int32_t queryType);
  // For the classes that set type, priority and state themselves.
  xBaseQuery();
  // Not virtual: slot 4 (Destroy) is the destructor of the table. Every class
  // overrides Destroy so that the object is destroyed as what it is.
  ~xBaseQuery();
  xBaseQuery(const xBaseQuery&) = delete;
  xBaseQuery& operator=(const xBaseQuery&) = delete;

  virtual void Execute(xEngine* executingEngine);              // 0
  virtual void Finish(xEngine* executingEngine, int32_t state); // 1
  virtual void Abort();                                         // 2
  virtual void Release();                                       // 3
  virtual void Destroy(bool freeMemory);                        // 4
  virtual void* GetControlRecord();                             // 5
  virtual WString Describe();                                   // 6
  virtual WString DescribeDone();                               // 7
  virtual WString Identify();                                   // 8
  virtual void KillThread();                                    // 9
  virtual bool Supersedes(xBaseQuery* other);                   // 10

  uint8_t State() const { return flag.load(); }
  // Queues index queries by state: a change is told to them (queries/state_watch.h).
  void SetState(uint8_t state) {
    flag.store(state);
    NotifyStateChanged(this);
  }

  uint32_t hostWord = 0;  // the host's; never read or written here
  std::atomic<xEngine*> engine{nullptr};
  WString extraText;
  WString name;
  alignas(8) uint64_t color = 0;
  std::atomic<uint32_t> stamp{0};
  uint32_t id = 0;
  uint8_t priority = abi::kPriorityDefault;
  std::atomic<os::Thread*> thread{nullptr};
  uint8_t urgent = 0;
  uint8_t alwaysZero = 0;
  uint8_t replaceSameType = 0;
  uint8_t oneAtATime = 0;
  uint8_t checkSupersede = 0;
  int32_t type = 0;
  std::atomic<uint8_t> flag{abi::kWaiting};
  int32_t deliveries = 0;
  // A derived class would otherwise place its first member in the tail padding right
  // after `deliveries`; the host expects subclass data at the end of the base (72).
  uint32_t tailPadding = 0;
};

// The destructor slot of every query class: destroy as T, free when asked.
template <typename T>
void DestroyQueryAs(T* query, bool freeMemory) {
  query->~T();
  if (freeMemory) ::operator delete(static_cast<void*>(query));
}

// Asserts where a field of a query class lies: the host reads it at that offset.
#define SALVOR_QUERY_FIELD_AT(Class, member, offset)                                 \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
  static_assert(offsetof(Class, member) == (offset), #Class "::" #member " offset");  \
  _Pragma("GCC diagnostic pop")

SALVOR_QUERY_FIELD_AT(xBaseQuery, hostWord, offsetof(abi::QueryView, hostWord))
SALVOR_QUERY_FIELD_AT(xBaseQuery, engine, offsetof(abi::QueryView, engine))
SALVOR_QUERY_FIELD_AT(xBaseQuery, extraText, offsetof(abi::QueryView, extraText))
SALVOR_QUERY_FIELD_AT(xBaseQuery, name, offsetof(abi::QueryView, name))
SALVOR_QUERY_FIELD_AT(xBaseQuery, color, offsetof(abi::QueryView, color))
SALVOR_QUERY_FIELD_AT(xBaseQuery, stamp, offsetof(abi::QueryView, stamp))
SALVOR_QUERY_FIELD_AT(xBaseQuery, id, offsetof(abi::QueryView, id))
SALVOR_QUERY_FIELD_AT(xBaseQuery, priority, offsetof(abi::QueryView, priority))
SALVOR_QUERY_FIELD_AT(xBaseQuery, thread, offsetof(abi::QueryView, thread))
SALVOR_QUERY_FIELD_AT(xBaseQuery, urgent, offsetof(abi::QueryView, urgent))
SALVOR_QUERY_FIELD_AT(xBaseQuery, alwaysZero, offsetof(abi::QueryView, alwaysZero))
SALVOR_QUERY_FIELD_AT(xBaseQuery, replaceSameType, offsetof(abi::QueryView, replaceSameType))
SALVOR_QUERY_FIELD_AT(xBaseQuery, oneAtATime, offsetof(abi::QueryView, oneAtATime))
SALVOR_QUERY_FIELD_AT(xBaseQuery, checkSupersede, offsetof(abi::QueryView, checkSupersede))
SALVOR_QUERY_FIELD_AT(xBaseQuery, type, offsetof(abi::QueryView, type))
SALVOR_QUERY_FIELD_AT(xBaseQuery, flag, offsetof(abi::QueryView, flag))
SALVOR_QUERY_FIELD_AT(xBaseQuery, deliveries, offsetof(abi::QueryView, deliveries))
static_assert(sizeof(xBaseQuery) == sizeof(abi::QueryView));

}  // namespace salvor
