// The salvor commands. Each declares its words on its CLI11 sub-command; what runs
// prints its results and returns the exit status, with errors in words on standard error.
#pragma once
#include <string>

#include "command_table.h"
#include "exit_status.h"

namespace salvor::cli {

void DeclareRecover(CLI::App& command, CommandRun& run);
void DeclareBrowse(CLI::App& command, CommandRun& run);
void DeclareDrives(CLI::App& command, CommandRun& run);
void DeclareInfo(CLI::App& command, CommandRun& run);
void DeclareLog(CLI::App& command, CommandRun& run);
void DeclareImage(CLI::App& command, CommandRun& run);

// "salvor: <message>" on standard error; returns `status`.
int Fail(int status, const std::string& message);

}  // namespace salvor::cli
