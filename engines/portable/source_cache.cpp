/*
 * Guards a single Source with one mutex, which Clear and Store hold briefly and Acquire passes on
 * inside the Access it returns.
 */
#include "source_cache.h"

namespace salvor::portable {

SourceCache& SourceCache::Instance() {
  static SourceCache* cache = new SourceCache;  // never destroyed: a save may run at exit
  return *cache;
}

void SourceCache::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  source_.reset();
}

void SourceCache::Store(std::unique_ptr<Source> source) {
  std::lock_guard<std::mutex> hold(lock_);
  source_ = std::move(source);
}

SourceCache::Access SourceCache::Acquire(std::u16string_view path) {
  Access access;
  access.hold_ = std::unique_lock<std::mutex>(lock_);
  if (!source_ || source_->path() != path) {
    int32_t error = 0;
    source_ = Source::Open(path, &error);
    if (source_) source_->FindVolumes();
  }
  // Null when the open failed; the pointer is good only while the Access holds the lock.
  access.source_ = source_.get();
  return access;
}

}  // namespace salvor::portable
