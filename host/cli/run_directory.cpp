#include "run_directory.h"

#include <chrono>

#include "platform/process.h"

namespace salvor::cli {

RunDirectory::~RunDirectory() {
  if (path_.empty() || keep_) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

const std::filesystem::path& RunDirectory::Make(std::string* error) {
  namespace fs = std::filesystem;
  const auto stamp = std::chrono::system_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
  std::error_code ec;
  const fs::path dir = fs::temp_directory_path(ec) /
                       ("salvor-run-" + std::to_string(os::CurrentProcessId()) + "-" + std::to_string(stamp));
  if (!ec) fs::create_directories(dir, ec);
  if (ec) {
    *error = "cannot make a working folder: " + ec.message();
    path_.clear();
    return path_;
  }
  path_ = dir;
  return path_;
}

}  // namespace salvor::cli
