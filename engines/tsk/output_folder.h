// The folder a save writes into, opened once for the save: the file or link is then made
// relative to it, and a folder that is a symbolic link (a link recovered earlier under
// a name a later folder has) is refused instead of followed.
#pragma once
#include <string>

namespace salvor::tsk {

class OutputFolder {
 public:
  // `path` ends with '/'.
  explicit OutputFolder(std::string path);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  bool opened() const { return fd_ >= 0; }
  int error() const { return error_; }  // why it is not opened
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Whether an entry of that name is still a path the system can open (PATH_MAX): one
  // reachable only relative to its folder is a file no tool of the user's could open.
  bool Holds(const std::string& name) const;

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace salvor::tsk
