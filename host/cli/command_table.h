// The commands of salvor as one table: each row a name, the line the main help gives it,
// and the function that declares the command's arguments and options on its CLI11
// sub-command and sets what runs once the words are parsed. A new command is a new row.
#pragma once
#include <functional>

#include <CLI/CLI.hpp>

namespace salvor::cli {

// Runs the parsed command; returns its exit status.
using CommandRun = std::function<int()>;

struct CommandEntry {
  const char* name;
  const char* summary;
  void (*declare)(CLI::App& command, CommandRun& run);
};

}  // namespace salvor::cli
