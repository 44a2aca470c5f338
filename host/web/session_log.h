// The plug-in's log of this server's session. The plug-in keeps one log per source name
// in its own-files folder and appends each run to it, so the folder holds the runs of
// other sessions and other servers too: this session's log is the part of its source's
// log written since the source was opened here.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace salvor::web {

class SessionLog {
 public:
  explicit SessionLog(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Just before the source is opened (empty for a drive): where its log stands now.
  void Opening(const std::u16string& sourcePath);
  // What the session has written, as UTF-8 text; nullopt before anything was.
  std::optional<std::string> Text() const;

 private:
  // The logs of the source's name: a file name, and the bytes it held at the opening.
  std::map<std::filesystem::path, uintmax_t> Logs() const;

  const std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::u16string nameTail_;  // "_dspch_{…}_unicode.log"
  std::map<std::filesystem::path, uintmax_t> before_;
};

}  // namespace salvor::web
