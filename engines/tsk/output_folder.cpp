#include "output_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace salvor::tsk {

OutputFolder::OutputFolder(std::string path) : path_(std::move(path)) {
  // Without its trailing '/', which would make the system follow a link after all.
  std::string bare = path_;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  // O_PATH: a folder the user may write but not list is still a folder to save into.
  fd_ = open(bare.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) error_ = errno;
}

bool OutputFolder::Holds(const std::string& name) const { return path_.size() + name.size() < PATH_MAX; }

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace salvor::tsk
