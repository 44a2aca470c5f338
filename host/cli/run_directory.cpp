/*
 * Creates the run's folder below the system's temporary directory and later removes either the
 * whole folder or, for a kept one, just its marker. The process id stands both in the folder's
 * name and in the marker, and the sweep for abandoned folders deletes a run folder only when the
 * two agree and that process is gone. Make runs the sweep before it creates the new folder. Errors
 * while removing are dropped, whereas errors while creating come back to the caller as text.
 */
#include "run_directory.h"

#include <chrono>
#include <fstream>
#include <optional>

#include "platform/file.h"
#include "platform/process.h"

namespace salvor::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "salvor-run-";
constexpr std::string_view kServePrefix = "salvor-serve-";
constexpr const char* kMarker = "running.pid";

// "salvor-run-<pid>-<stamp>" -> pid; nullopt for any other name.
std::optional<uint32_t> PidOfName(const std::string& name) {
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  const size_t dash = name.find('-', kPrefix.size());
  // At most ten digits are let through, the length of UINT32_MAX (4294967295), so the 64-bit sum
  // below cannot overflow before its range check. In "salvor-run-4242-17" the prefix takes 11
  // characters and the dash is at 15, which leaves four digits.
  if (dash == std::string::npos || dash == kPrefix.size() || dash - kPrefix.size() > 10) return std::nullopt;
  uint64_t pid = 0;
  for (size_t i = kPrefix.size(); i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    pid = pid * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  if (pid == 0 || pid > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(pid);
}

// The pid the marker holds, when it is a plain file holding exactly that number.
std::optional<uint32_t> PidOfMarker(const fs::path& folder) {
  std::error_code ec;
  const fs::path marker = folder / kMarker;
  // symlink_status does not follow a link, so a marker that is a link is refused. When file_size
  // fails it returns the largest value, which the size limit refuses too.
  if (!fs::is_regular_file(fs::symlink_status(marker, ec)) || fs::file_size(marker, ec) > 16) return std::nullopt;
  std::ifstream in(marker);
  std::string text;
  std::getline(in, text);
  // Wrapping the text as a folder name reuses the digit and range checks: "4242" becomes
  // "salvor-run-4242-" and gives 4242, while an empty marker gives nullopt.
  return PidOfName(std::string(kPrefix) + text + "-");
}

}  // namespace

RunDirectory::~RunDirectory() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Without its marker a kept folder is out of the sweep's reach, since RemoveAbandoned skips a
  // folder whose marker gives no pid.
  if (keep_) fs::remove(path_ / kMarker, ignored);
  else fs::remove_all(path_, ignored);
}

std::function<void()> RunDirectory::ForcedEndSettlement() const {
  if (path_.empty() || !keep_) return [] {};
  return [marker = path_ / kMarker] {
    std::error_code ignored;
    fs::remove(marker, ignored);
  };
}

void RunDirectory::RemoveAbandoned(const fs::path& temp) {
  std::error_code ec;
  for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    const std::string name = folder.filename().string();
    // A serve's preview folder carries a token in its name; its marker alone names its process.
    const bool preview = name.compare(0, kServePrefix.size(), kServePrefix) == 0;
    const std::optional<uint32_t> named = PidOfName(name);
    if ((!named && !preview) || (named && *named == os::CurrentProcessId())) continue;
    if (!os::IsOwnDirectory(folder.u16string())) continue;
    const std::optional<uint32_t> marked = PidOfMarker(folder);
    // A missing or unreadable marker, one that contradicts the name, or a process that still
    // exists each spare the folder. A preview folder has no pid in its name, so only its marker is
    // compared.
    if (!marked || (named && *marked != *named) || *marked == os::CurrentProcessId() || os::ProcessExists(*marked))
      continue;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

bool RunDirectory::MarkRunning(const fs::path& folder) {
  std::ofstream marker(folder / kMarker);
  marker << os::CurrentProcessId() << '\n';
  // The flush pushes the buffered text out now, so that a full disk shows in the result instead of
  // being lost when the stream closes.
  return static_cast<bool>(marker.flush());
}

const fs::path& RunDirectory::Make(std::string* error) {
  const auto stamp = std::chrono::system_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
  const std::string pid = std::to_string(os::CurrentProcessId());
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (!ec) RemoveAbandoned(temp);
  const fs::path dir = temp / (std::string(kPrefix) + pid + "-" + std::to_string(stamp));
  if (!ec) fs::create_directories(dir, ec);
  if (!ec && !MarkRunning(dir)) ec = std::make_error_code(std::errc::io_error);
  if (ec) {
    *error = "cannot make a working folder: " + ec.message();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    path_.clear();
    return path_;
  }
  // Set only once the folder and its marker both exist; after a failure the path stays empty and
  // the destructor has nothing to remove.
  path_ = dir;
  return path_;
}

}  // namespace salvor::cli
