#include "http_connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace salvor::web {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kKeepAliveStep = std::chrono::milliseconds(100);

// Waits until the socket is ready for `events`, at most `wait`; false on time-out or error.
bool Ready(int sock, short events, Clock::duration wait) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
  pollfd p{sock, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, ms)));
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

void Address(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int r = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                     : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  if (r != 0 || address.ss_family != AF_INET) return;
  const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) ip = text;
  port = ntohs(in->sin_port);
}

// The socket as the library reads and writes it, with the request's deadline on every read:
// the library's own time-out counts from the last byte, so a byte now and then would keep
// a connection (and its thread) for ever.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int sock, Clock::duration readWait, Clock::duration writeWait)
      : sock_(sock), readWait_(readWait), writeWait_(writeWait) {}

  void StartRequest() { deadline_ = Clock::now() + GuardedHttpServer::kRequestDeadline; }

  bool is_readable() const override {
    const auto left = deadline_ - Clock::now();
    return left > Clock::duration::zero() && Ready(sock_, POLLIN, std::min<Clock::duration>(readWait_, left));
  }
  bool is_writable() const override { return Ready(sock_, POLLOUT, writeWait_); }

  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    ssize_t n;
    do {
      n = ::recv(sock_, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do {
      n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(sock_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(sock_, false, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  int sock_;
  Clock::duration readWait_, writeWait_;
  Clock::time_point deadline_ = Clock::now() + GuardedHttpServer::kRequestDeadline;
};

}  // namespace

ConnectionThreads::~ConnectionThreads() { shutdown(); }

void ConnectionThreads::enqueue(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  if (idle_ < jobs_.size() && threads_.size() < most_) threads_.emplace_back([this] { Work(); });
  queued_.notify_one();
}

void ConnectionThreads::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

void ConnectionThreads::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    queued_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;  // stopping, nothing left to serve
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

GuardedHttpServer::GuardedHttpServer() {
  new_task_queue = [] { return new ConnectionThreads(kMostThreads); };
  // SO_REUSEADDR only, for a restart while old connections linger; the library's default
  // SO_REUSEPORT would let a second server share the port and its requests.
  set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
  DeadlineStream stream(sock, std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_),
                        std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_));
  bool ok = true;
  for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
    if (left != keep_alive_max_count_) {
      // Between requests: the next one within the keep-alive time, or the connection ends.
      const auto until = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
      bool next = false;
      while (!next && svr_sock_ != INVALID_SOCKET && Clock::now() < until) next = Ready(sock, POLLIN, kKeepAliveStep);
      if (!next) break;
    }
    stream.StartRequest();
    bool closed = false;
    ok = process_request(stream, left == 1, closed, nullptr);
    if (!ok || closed) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace salvor::web
