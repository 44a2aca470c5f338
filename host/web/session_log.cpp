#include "session_log.h"

#include <fstream>
#include <iterator>

#include "base/source_log_name.h"
#include "log_text.h"

namespace salvor::web {

namespace fs = std::filesystem;

void SessionLog::Opening(const std::u16string& sourcePath) {
  // The plug-in's name of the log with an empty handle: what every handle's name ends in.
  const WString name = SourceLogFileName(u"", sourcePath);
  std::lock_guard lock(mutex_);
  nameTail_ = std::u16string(name.view());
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
        name.find(u"_dspch_") != name.size() - nameTail_.size() || !e.is_regular_file(ec))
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
