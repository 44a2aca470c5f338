// How the server holds its connections, so that no client can stop it: a request's headers
// and body must arrive within a deadline (a client that sends a byte now and then is cut
// off), a connection gets a thread of its own while there are fewer than a limit (an open
// event stream or a slow client never holds back the requests of others), and the port is
// this server's alone (no SO_REUSEPORT: a second server on it fails to start).
#pragma once
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace salvor::web {

// A thread for each connection being served, made when none is free, up to `most`; past
// that, connections wait their turn.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(size_t most) : most_(most) {}
  ~ConnectionThreads() override;
  void enqueue(std::function<void()> job) override;
  void shutdown() override;

 private:
  void Work();

  const size_t most_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

class GuardedHttpServer : public httplib::Server {
 public:
  // From the first byte awaited to the last byte of the body.
  static constexpr std::chrono::seconds kRequestDeadline{10};
  static constexpr size_t kMostThreads = 256;

  GuardedHttpServer();

 private:
  bool process_and_close_socket(socket_t sock) override;
};

}  // namespace salvor::web
