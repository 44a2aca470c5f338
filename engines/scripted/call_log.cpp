#include "call_log.h"

#include <fstream>
#include <mutex>

#include "engine_paths.h"

namespace scripted {

void LogCall(const std::u16string& logPath, const std::string& line) {
  if (logPath.empty()) return;
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  std::ofstream out(FileSystemPath(logPath), std::ios::binary | std::ios::app);
  out << line << '\n';
}

}  // namespace scripted
