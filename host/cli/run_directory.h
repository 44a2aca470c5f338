// The folder of one run (under the temporary directory) that the plug-in gets as its
// working directory. It goes when the run ends, unless the run keeps it because it holds
// something the user was told about (the log of a recovery). While the run lasts it holds
// a marker with the run's process id: a run that was killed leaves its folder, and the
// next run removes the folders whose process is gone.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace salvor::cli {

class RunDirectory {
 public:
  RunDirectory() = default;
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;
  ~RunDirectory();

  // Removes abandoned folders of earlier runs, then makes this run's; empty with the
  // reason in `error` when it cannot be made.
  const std::filesystem::path& Make(std::string* error);
  void Keep() { keep_ = true; }
  // What to do when the process ends at once, with the plug-in still at work in the
  // folder: a kept folder loses its marker and stays; any other is left for the next run
  // to remove. The action holds copies: it may run after this object has gone.
  std::function<void()> ForcedEndSettlement() const;

  // Removes the folders "salvor-run-*" and "salvor-serve-*" (a serve's previews) in `temp`
  // that are this user's own, hold a marker naming their process, and whose process is
  // gone. Never a folder without a marker (a kept one), of a live process, of another
  // user, or a link.
  static void RemoveAbandoned(const std::filesystem::path& temp);
  // Puts the marker naming this process into `folder`; false when it cannot be written.
  static bool MarkRunning(const std::filesystem::path& folder);

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace salvor::cli
