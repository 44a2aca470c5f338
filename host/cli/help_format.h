// The help text of salvor and its commands, made by CLI11 from what each command declares
// (so an option added is an option shown), laid out as people expect: the usage line
// first, the description, the arguments, the options with their descriptions wrapped to
// the terminal's 80 columns, the commands (main help), then the exit statuses.
#pragma once
#include <map>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

namespace salvor::cli {

class HelpFormatter : public CLI::Formatter {
 public:
  // `summaries`: each command's line in the main help, by name.
  explicit HelpFormatter(std::map<std::string, std::string> summaries) : summaries_(std::move(summaries)) {}

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_option(const CLI::Option* opt, bool positional) const override;
  std::string make_option_opts(const CLI::Option* opt) const override;

 private:
  std::map<std::string, std::string> summaries_;
};

// `text` broken into lines of at most `width` columns, every line after the first
// indented by `indent` blanks (a line feed in `text` starts a new indented line).
std::string Wrapped(const std::string& text, size_t indent, size_t width);

}  // namespace salvor::cli
