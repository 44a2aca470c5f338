/*
 * Keeps at most one open source behind a mutex; an Access carries the held lock out to its caller,
 * so Clear, Store and further lookups wait until it is destroyed.
 */
#include "session_cache.h"

namespace salvor::tsk {

SessionCache& SessionCache::Instance() {
  static SessionCache* cache = new SessionCache;  // never destroyed: no order problem at exit
  return *cache;
}

void SessionCache::Clear() {
  // Declared before the guard, so destroyed after it: the old session closes with the lock already
  // released.
  std::unique_ptr<SourceSession> old;
  std::lock_guard<std::mutex> hold(lock_);
  old = std::move(session_);
}

void SessionCache::Store(std::unique_ptr<SourceSession> session) {
  std::lock_guard<std::mutex> hold(lock_);
  session_ = std::move(session);
}

SessionCache::Access SessionCache::Acquire(const std::string& filePath) {
  Access access;
  access.hold_ = std::unique_lock<std::mutex>(lock_);
  if (!session_ || session_->filePath() != filePath) {
    session_.reset();
    int32_t error = 0;
    session_ = SourceSession::Open(filePath, &error);
  }
  // Null when the open failed; the next call for the file then tries again.
  access.session_ = session_.get();
  return access;
}

SessionCache::Access SessionCache::Parsed(const std::string& filePath) {
  Access access;
  access.hold_ = std::unique_lock<std::mutex>(lock_);
  if (session_ && session_->filePath() == filePath) access.session_ = session_.get();
  return access;
}

}  // namespace salvor::tsk
