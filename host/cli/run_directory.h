// The folder of one run (under the temporary directory) that the plug-in gets as its
// working directory. It goes when the run ends, unless the run keeps it because it holds
// something the user was told about (the log of a recovery).
#pragma once
#include <filesystem>
#include <string>

namespace salvor::cli {

class RunDirectory {
 public:
  RunDirectory() = default;
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;
  ~RunDirectory();

  // Makes the folder; empty with the reason in `error` when it cannot be made.
  const std::filesystem::path& Make(std::string* error);
  void Keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace salvor::cli
