// What the server tells the page as it happens (parse and recovery progress, forms, the
// end of a run), kept in order for the server-sent event streams to read. A stream that
// falls behind by more than the kept events misses the oldest, never the newest.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "web_json.h"

namespace salvor::web {

struct Event {
  uint64_t number = 0;  // from 1
  std::string name;
  std::string data;  // JSON text
};

class EventBus {
 public:
  void Publish(const std::string& name, const Json& facts);
  // The events after `after`, waiting up to `wait` for one; empty after the wait or once
  // the bus is closed.
  std::vector<Event> After(uint64_t after, std::chrono::milliseconds wait);
  uint64_t last() const;
  void Close();
  bool closed() const;

 private:
  static constexpr size_t kKept = 2000;
  mutable std::mutex mutex_;
  std::condition_variable published_;
  std::deque<Event> events_;
  uint64_t next_ = 1;
  bool closed_ = false;
};

// One event in the text/event-stream form.
std::string EventStreamText(const Event& event);

}  // namespace salvor::web
