// The salvor commands. Each takes the words after its name, prints its results and
// returns the exit status; errors are printed in words on standard error.
#pragma once
#include <string>
#include <vector>

#include "exit_status.h"

namespace salvor::cli {

int RunInfo(const std::vector<std::string>& words);
int RunDrives(const std::vector<std::string>& words);
int RunRecover(const std::vector<std::string>& words);
int RunBrowse(const std::vector<std::string>& words);

// "salvor: <message>" on standard error; returns `status`.
int Fail(int status, const std::string& message);

}  // namespace salvor::cli
