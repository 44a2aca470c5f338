// The salvor commands. Each takes the words after its name, prints its results and
// returns the exit status; errors are printed in words on standard error.
#pragma once
#include <string>
#include <vector>

namespace salvor::cli {

int RunInfo(const std::vector<std::string>& words);
int RunDrives(const std::vector<std::string>& words);
int RunRecover(const std::vector<std::string>& words);
int RunBrowse(const std::vector<std::string>& words);

// "salvor: <message>" on standard error; returns `status`.
int Fail(int status, const std::string& message);

inline constexpr int kUsageError = 2;
inline constexpr int kPluginError = 1;

}  // namespace salvor::cli
