// What every salvor command does first: its words checked against its options (each
// command also knows --engine PATH and --help), --help answered with the command's
// text, and the plug-in session opened with the chosen engine.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "plugin_session.h"

namespace salvor::cli {

struct CommandShape {
  std::string name;
  const char* help;
  std::vector<OptionRule> options;  // besides --engine and --help
  size_t minPositional = 0;
  size_t maxPositional = 0;
};

// The parsed words, or nullopt with the exit status in `*status` (0 once --help has
// been printed; the usage error, with its reason printed, for words it does not take).
std::optional<CommandLine> StartCommand(const CommandShape& shape, const std::vector<std::string>& words, int* status);

// Opens the plug-in with the engine of --engine; false with the reason printed and the
// exit status in `*status`.
bool OpenSession(PluginSession& session, const CommandLine& line, int* status);

}  // namespace salvor::cli
