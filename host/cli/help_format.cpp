/*
 * Builds the help screens from what CLI11 holds about an app. make_help puts the sections in order
 * and takes the usage line from make_usage and the option rows from make_option, which gets the
 * value part from make_option_opts. Descriptions and summaries go through Wrapped, which assumes
 * the caller has already filled the columns left of the indent. Sections with nothing to list are
 * left out.
 */
#include "help_format.h"

#include <sstream>

namespace salvor::cli {
namespace {

constexpr size_t kWidth = 80;
constexpr size_t kNameColumn = 26;

std::vector<const CLI::Option*> Positionals(const CLI::App* app) {
  return app->get_options([](const CLI::Option* opt) { return opt->get_positional(); });
}

std::string PositionalUsage(const CLI::App* app) {
  std::string usage;
  for (const CLI::Option* opt : Positionals(app)) {
    const std::string name = opt->get_name(true, false);
    // Square brackets mark an argument that may be omitted.
    usage += " " + (opt->get_required() ? name : "[" + name + "]");
  }
  return usage;
}

}  // namespace

std::string Wrapped(const std::string& text, size_t indent, size_t width) {
  std::string out;
  // Counting starts at the indent because the caller's left column already stands on the first
  // line; that line gets no blanks here.
  size_t column = indent;
  bool lineStart = true;
  std::istringstream lines(text);
  std::string line;
  bool firstLine = true;
  while (std::getline(lines, line)) {
    if (!firstLine) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    firstLine = false;
    std::istringstream words(line);
    std::string word;
    // Reading by words folds runs of blanks and tabs into one blank, so spacing inside a text is
    // not kept.
    while (words >> word) {
      // The 1 is the blank before the word; a word ending exactly at the width still fits. A word
      // longer than a whole line is not split and runs past the width.
      if (!lineStart && column + 1 + word.size() > width) {
        out += "\n" + std::string(indent, ' ');
        column = indent;
        lineStart = true;
      }
      if (!lineStart) {
        out += ' ';
        ++column;
      }
      out += word;
      column += word.size();
      lineStart = false;
    }
  }
  return out;
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
  // Only the main app has no parent, and it takes a command instead of options.
  if (app->get_parent() == nullptr) return "usage: " + name + " COMMAND [ARGUMENTS]\n";
  return "usage: " + name + PositionalUsage(app) + " [OPTIONS]\n";
}

std::string HelpFormatter::make_option_opts(const CLI::Option* opt) const {
  // Flags have a type size of 0 and so show no value.
  if (opt->get_positional() || opt->get_type_size() == 0) return {};
  std::string opts = " " + opt->get_type_name();
  // An option without an upper limit on its values gets dots after the type name.
  if (opt->get_expected_max() == CLI::detail::expected_max_vector_size) opts += "...";
  return opts;
}

std::string HelpFormatter::make_option(const CLI::Option* opt, bool positional) const {
  std::string left = "  " + make_option_name(opt, positional) + make_option_opts(opt);
  // At least two blanks must separate the columns. "  --engine PATH" has 15 characters and gets 11
  // blanks; a left part of 25 or more puts its description on the next line.
  left += left.size() + 2 <= kNameColumn ? std::string(kNameColumn - left.size(), ' ')
                                         : "\n" + std::string(kNameColumn, ' ');
  return left + Wrapped(opt->get_description(), kNameColumn, kWidth) + "\n";
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const {
  std::string out = make_usage(app, name);
  if (!app->get_description().empty()) out += "\n" + Wrapped(app->get_description(), 0, kWidth) + "\n";
  const auto positionals = Positionals(app);
  if (!positionals.empty()) {
    out += "\narguments:\n";
    for (const CLI::Option* opt : positionals)
      if (!opt->get_description().empty()) out += make_option(opt, true);
  }
  const auto options = app->get_options([](const CLI::Option* opt) { return opt->nonpositional(); });
  if (!options.empty()) {
    out += "\noptions:\n";
    for (const CLI::Option* opt : options) out += make_option(opt, false);
  }
  // The filter makes CLI11 return the declared sub-commands; without one it returns those that
  // were parsed.
  const auto commands = app->get_subcommands([](const CLI::App*) { return true; });
  if (!commands.empty()) {
    out += "\ncommands:\n";
    for (const CLI::App* command : commands) {
      std::string left = "  " + command->get_name() + PositionalUsage(command);
      left += left.size() + 2 <= kNameColumn ? std::string(kNameColumn - left.size(), ' ')
                                             : "\n" + std::string(kNameColumn, ' ');
      // A command without a summary is still listed, with an empty text.
      const auto summary = summaries_.find(command->get_name());
      out += left + Wrapped(summary != summaries_.end() ? summary->second : "", kNameColumn, kWidth) + "\n";
    }
    out += "\n" + Wrapped("'salvor COMMAND --help' tells what a command does and takes.", 0, kWidth) + "\n";
  }
  // A command's help inside the whole help (--help-all): the exit statuses come once.
  return mode == CLI::AppFormatMode::Sub ? out : out + app->get_footer();
}

}  // namespace salvor::cli
