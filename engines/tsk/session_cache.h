// The source opened by the last parse, kept open for the saves that follow. Saves hold
// the cache's lock while they read; a parse replaces the session.
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "source_session.h"

namespace salvor::tsk {

class SessionCache {
 public:
  static SessionCache& Instance();

  // Drops what is cached (a parse starts over).
  void Clear();
  // Keeps the session of a finished parse.
  void Store(std::unique_ptr<SourceSession> session);

  // The locked session for a file: the cached one, or one opened now that replaces it.
  class Access {
   public:
    SourceSession* session() const { return session_; }
   private:
    friend class SessionCache;
    std::unique_lock<std::mutex> hold_;
    SourceSession* session_ = nullptr;
  };
  Access Acquire(const std::string& filePath);
  // The locked session of the last parse when it was of this file, else none (nothing opened).
  Access Parsed(const std::string& filePath);

 private:
  std::mutex lock_;
  std::unique_ptr<SourceSession> session_;
};

}  // namespace salvor::tsk
