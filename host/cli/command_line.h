// The words of a salvor command line: the command, its positional arguments and its
// options ("--name value" or a bare "--flag"), checked against what the command knows.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace salvor::cli {

struct OptionRule {
  std::string name;        // without the leading dashes
  bool takesValue = false;
  bool repeatable = false;  // e.g. --recover ID ...: every following word up to the next option
};

struct CommandLine {
  std::string command;
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> options;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
};

// Splits `words` (without the program name) for `command`. On a word the command does
// not know, a missing value or a wrong number of positional arguments, `error` says so
// in words and the result is empty.
std::optional<CommandLine> ParseCommandLine(const std::string& command, const std::vector<std::string>& words,
                                            const std::vector<OptionRule>& rules, size_t minPositional,
                                            size_t maxPositional, std::string* error);

}  // namespace salvor::cli
