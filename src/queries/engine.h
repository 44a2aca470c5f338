// xEngine: the dispatcher's worker slot (not the opened source, xBakEngine, nor the
// loaded parse engine), the working object a query executes with. The dispatcher hands
// one to each running request (and one, the main engine, to its delivery thread); the
// query's Finish gives it back by setting the free flag, which is why it sits with the
// queries. The cancel byte is what long loops and the parse
// engine watch; its address may be handed to another module.
#pragma once
#include <atomic>
#include <cstdint>

#include "records/s_cancel.h"

namespace salvor {

class xEngine {
 public:
  xEngine() = default;
  virtual ~xEngine() = default;
  xEngine(const xEngine&) = delete;
  xEngine& operator=(const xEngine&) = delete;

  // Asks the running work to stop; the record says what the caller wants stopped.
  virtual bool Cancel(sCancel cancel);
  // Clears the stop request before a query starts and after a cancelled run.
  virtual bool ResetCancel();

  bool IsCancelled() const { return cancel.load(std::memory_order_relaxed) != 0; }
  const uint8_t* CancelByteAddress() const { return reinterpret_cast<const uint8_t*>(&cancel); }

  // Written by the execution thread (Finish) and by the dispatcher under its engine lock.
  std::atomic<uint8_t> freeFlag{1};
  uint8_t number = 1;
  std::atomic<uint8_t> cancel{0};
};

static_assert(sizeof(std::atomic<uint8_t>) == 1 && std::atomic<uint8_t>::is_always_lock_free,
              "the cancel byte is read as a plain byte by the parse engine");

}  // namespace salvor
