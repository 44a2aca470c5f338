/*
 * Sorts the words into positional arguments and options in one pass from left to right, then
 * checks how many positional arguments came out. The rule of an option decides how many of the
 * following words belong to it. The first failure writes *error and ends the parse, while a
 * successful parse leaves *error as it was.
 */
#include "command_line.h"

namespace salvor::cli {

std::optional<std::string> CommandLine::Value(const std::string& name) const {
  const auto found = options.find(name);
  // A bare flag has an entry with no values, so Has is true for it while Value gives nothing.
  if (found == options.end() || found->second.empty()) return std::nullopt;
  // The last one given wins: "--x a --x b" yields "b".
  return found->second.back();
}

std::optional<CommandLine> ParseCommandLine(const std::string& command, const std::vector<std::string>& words,
                                            const std::vector<OptionRule>& rules, size_t minPositional,
                                            size_t maxPositional, std::string* error) {
  CommandLine line;
  line.command = command;
  // A lone "--" and single-dash words such as "-x" count as ordinary words, so they can be
  // positional arguments or values.
  const auto isOption = [](const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; };
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!isOption(word)) {
      line.positional.push_back(word);
      continue;
    }
    const std::string name = word.substr(2);
    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : rules)
      if (candidate.name == name) rule = &candidate;
    if (rule == nullptr) {
      *error = "'" + command + "' has no option " + word;
      return std::nullopt;
    }
    // The entry is made before any value is read; this alone is what lets Has see a bare flag.
    std::vector<std::string>& values = line.options[name];
    if (!rule->takesValue) continue;
    if (rule->repeatable) {
      // An earlier use of the same option may have left values here, so growth is tested, not
      // emptiness.
      const size_t before = values.size();
      while (i + 1 < words.size() && !isOption(words[i + 1])) values.push_back(words[++i]);
      if (values.size() == before) {
        *error = word + " needs at least one value";
        return std::nullopt;
      }
      continue;
    }
    if (i + 1 >= words.size() || isOption(words[i + 1])) {
      *error = word + " needs a value";
      return std::nullopt;
    }
    values.push_back(words[++i]);
  }
  if (line.positional.size() < minPositional) {
    *error = "'" + command + "' needs " + std::to_string(minPositional) + " argument" +
             (minPositional == 1 ? "" : "s") + " (see salvor " + command + " --help)";
    return std::nullopt;
  }
  // Having more than maxPositional words guarantees that the element at that index, the first
  // surplus one, exists.
  if (line.positional.size() > maxPositional) {
    *error = "'" + command + "' does not know what to do with '" + line.positional[maxPositional] + "'";
    return std::nullopt;
  }
  return line;
}

}  // namespace salvor::cli
