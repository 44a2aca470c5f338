#include "command_start.h"

#include <cstdio>

#include "commands.h"

namespace salvor::cli {

std::optional<CommandLine> StartCommand(const CommandShape& shape, const std::vector<std::string>& words, int* status) {
  std::vector<OptionRule> rules = shape.options;
  rules.push_back({"engine", true});
  rules.push_back({"help"});
  std::string error;
  auto line = ParseCommandLine(shape.name, words, rules, 0, shape.maxPositional, &error);
  if (!line) {
    *status = Fail(kUsageError, error);
    return std::nullopt;
  }
  if (line->Has("help")) {
    std::fputs(shape.help, stdout);
    std::fputs(ExitStatusHelp().c_str(), stdout);
    *status = 0;
    return std::nullopt;
  }
  if (line->positional.size() < shape.minPositional) {
    // --help is answered even without the arguments; only then are they required.
    std::string missing;
    ParseCommandLine(shape.name, words, rules, shape.minPositional, shape.maxPositional, &missing);
    *status = Fail(kUsageError, missing);
    return std::nullopt;
  }
  return line;
}

bool OpenSession(PluginSession& session, const CommandLine& line, int* status) {
  std::string error;
  if (session.Open(line.Value("engine"), &error)) return true;
  *status = Fail(kPluginError, error);
  return false;
}

}  // namespace salvor::cli
