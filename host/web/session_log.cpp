#include "session_log.h"

#include <fstream>
#include <iterator>

#include "base/source_log_name.h"
#include "log_text.h"

namespace salvor::web {

namespace fs = std::filesystem;

namespace {

// The drive list's own log, which a drive's opening also writes.
constexpr std::u16string_view kDriveListLog = u"{DrivesInfo}";

}  // namespace

void SessionLog::Opening(const std::u16string& sourcePath) {
  // The plug-in's name of the log with an empty handle: what every handle's name ends in.
  // A drive's log is named after the device the plug-in opens for it, which the page never
  // sees: any source's log then.
  const std::u16string name = sourcePath.empty() ? u"}_unicode.log" : std::u16string(SourceLogFileName(u"", sourcePath).view());
  std::lock_guard lock(mutex_);
  nameTail_ = name;
  before_.clear();
  before_ = Logs();
}

std::map<fs::path, uintmax_t> SessionLog::Logs() const {
  std::map<fs::path, uintmax_t> logs;
  if (nameTail_.empty()) return logs;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec)) {
    const std::u16string name = e.path().filename().u16string();
    if (name.size() < nameTail_.size() || name.compare(name.size() - nameTail_.size(), nameTail_.size(), nameTail_) != 0 ||
        name.find(u"_dspch_{") == std::u16string::npos || name.find(kDriveListLog) != std::u16string::npos ||
        !e.is_regular_file(ec))
      continue;
    const uintmax_t size = e.file_size(ec);
    if (!ec) logs[e.path()] = size;
  }
  return logs;
}

std::optional<std::string> SessionLog::Text() const {
  std::lock_guard lock(mutex_);
  // The log that grew since the opening (one per handle the plug-in may write under).
  for (const auto& [path, size] : Logs()) {
    const auto was = before_.find(path);
    uintmax_t from = was == before_.end() ? 0 : was->second;
    if (size == from) continue;
    if (size < from) from = 0;  // set aside for its size and begun again
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    from -= from % 2;  // UTF-16 units
    in.seekg(static_cast<std::streamoff>(from));
    std::string bytes = from > 0 ? std::string("\xFF\xFE") : std::string();
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return cli::LogAsText(bytes, false);
  }
  return std::nullopt;
}

}  // namespace salvor::web
