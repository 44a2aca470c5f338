// The source opened by the last parse, kept open for the saves that follow. Saves hold
// the cache's lock while they read; a parse replaces the source.
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "source.h"

namespace salvor::portable {

class SourceCache {
 public:
  static SourceCache& Instance();

  void Clear();
  void Store(std::unique_ptr<Source> source);

  // The locked source of a path: the cached one, or one opened now that replaces it.
  class Access {
   public:
    Source* source() const { return source_; }

   private:
    friend class SourceCache;
    std::unique_lock<std::mutex> hold_;
    Source* source_ = nullptr;
  };
  Access Acquire(std::u16string_view path);

 private:
  std::mutex lock_;
  std::unique_ptr<Source> source_;
};

}  // namespace salvor::portable
