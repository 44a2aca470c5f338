/*
 * Numbers events from 1 and keeps the latest in a queue under one mutex. A reader passes the last
 * number it saw to After, which sleeps until Publish or Close wakes it.
 */
#include "event_bus.h"

namespace salvor::web {

void EventBus::Publish(const std::string& name, const Json& facts) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back({next_++, name, Dump(facts)});
    if (events_.size() > kKept) events_.pop_front();
  }
  published_.notify_all();
}

std::vector<Event> EventBus::After(uint64_t after, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // `next_ - 1` is the last number given out: with `next_` at 6, a reader at 4 returns at once and
  // one at 5 waits.
  published_.wait_for(lock, wait, [&] { return closed_ || next_ - 1 > after; });
  std::vector<Event> found;
  if (closed_) return found;
  for (const Event& e : events_)
    if (e.number > after) found.push_back(e);
  return found;
}

uint64_t EventBus::last() const {
  std::lock_guard lock(mutex_);
  return next_ - 1;
}

void EventBus::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  published_.notify_all();
}

bool EventBus::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::string EventStreamText(const Event& event) {
  // The data is one line of JSON: no line feed can end the field early.
  return "id: " + std::to_string(event.number) + "\nevent: " + event.name + "\ndata: " + event.data + "\n\n";
}

}  // namespace salvor::web
