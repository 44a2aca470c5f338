// salvor: recovers files from damaged disk images and drive partitions through the
// salvor plug-in, as a host of its own.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "command_table.h"
#include "commands.h"
#include "help_format.h"
#include "platform/text.h"
#include "plugin_session.h"
#include "web/serve_command.h"

namespace salvor::cli {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "salvor: %s\n", message.c_str());
  return status;
}

namespace {

const CommandEntry kCommands[] = {
    {"recover", "recover everything a disk image or drive holds into a new folder of OUTDIR", &DeclareRecover},
    {"browse", "list what a disk image holds (deleted files too), show one object, or recover some", &DeclareBrowse},
    {"drives", "list this machine's drives", &DeclareDrives},
    {"info", "the version and what salvor reads", &DeclareInfo},
    {"log", "print a log that a run wrote", &DeclareLog},
    {"image", "copy a failing drive into an image once, gently, with a map of what could be read", &DeclareImage},
    {"serve", "browse and recover in a web browser, on http://127.0.0.1 (the printed address carries its token)",
     &web::DeclareServe},
};

constexpr const char* kDescription =
    "Recovers files from damaged disk images (raw, split, E01, VMDK, VHD), their partitions "
    "(MBR, GPT) and drives: NTFS, FAT, exFAT, ext2/3/4, HFS+, ISO 9660 and more, deleted and "
    "orphaned files included. Nothing is written into the source: what is recovered goes into a "
    "new folder of the output folder, with a report of every file.";

// The words a command takes positionally, for "'recover' needs SOURCE and OUTDIR".
std::string RequiredWords(const CLI::App& command) {
  std::string words;
  const auto required = command.get_options([](const CLI::Option* o) { return o->get_positional() && o->get_required(); });
  for (size_t i = 0; i < required.size(); ++i)
    words += (i == 0 ? "" : i + 1 == required.size() ? " and " : ", ") + required[i]->get_name(true, false);
  return words;
}

// A CLI11 failure in the words of this command; `command` is the one being parsed, if any.
std::string ParseFailure(const CLI::ParseError& e, const CLI::App* command) {
  const std::string name = command != nullptr ? command->get_name() : std::string();
  if (command != nullptr && dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && !RequiredWords(*command).empty())
    return "'" + name + "' needs " + RequiredWords(*command) + " (see salvor " + name + " --help)";
  // CLI11 says "--log: 1 required FILE missing".
  static const std::regex missingValue(R"(^(\S+): \d+ required (\S+) missing$)");
  std::smatch found;
  const std::string what = e.what();
  if (std::regex_match(what, found, missingValue)) return found[1].str() + " needs a value (" + found[2].str() + ")";
  return (name.empty() ? std::string() : "'" + name + "': ") + what;
}

// Words left over: an option the command does not know, or one argument too many.
// ("--" stays among CLI11's leftovers even where it did its work.)
std::vector<std::string> Leftovers(const CLI::App& command) {
  std::vector<std::string> rest = command.remaining();
  // Words after a command's last argument go back to the main command.
  for (const std::string& word : command.get_parent()->remaining()) rest.push_back(word);
  rest.erase(std::remove(rest.begin(), rest.end(), "--"), rest.end());
  return rest;
}

std::string Leftover(const CLI::App& command, const std::vector<std::string>& rest) {
  const std::string& word = rest.front();
  if (word.size() > 1 && word[0] == '-')
    return "'" + command.get_name() + "' has no option " + word.substr(0, word.find('='));
  return "'" + command.get_name() + "' does not know what to do with '" + word + "'";
}

int Run(std::vector<std::string> args) {
  CLI::App app(kDescription, "salvor");
  std::map<std::string, std::string> summaries;
  for (const CommandEntry& entry : kCommands) summaries[entry.name] = entry.summary;
  app.formatter(std::make_shared<HelpFormatter>(summaries));
  app.footer(ExitStatusHelp());
  app.set_help_flag("-h,--help", "this help; every command has its own");
  app.set_version_flag("--version", std::string("salvor ") + SALVOR_VERSION, "print the version");
  app.set_help_all_flag("--help-all", "this help and every command's (the manual page is made of it)");
  app.require_subcommand(0, 1);
  app.allow_extras();  // words left over are told in this command's own words
  // CLI11 takes "/x" for an option on Windows by default; here it is a path (under Wine, a
  // POSIX one). Set before the commands are added: they inherit it.
  app.allow_windows_style_options(false);

  std::vector<std::pair<CLI::App*, CommandRun>> commands;
  for (const CommandEntry& entry : kCommands) {
    CLI::App* command = app.add_subcommand(entry.name, "");
    command->footer(ExitStatusHelp());
    command->allow_extras();
    command->set_help_flag("-h,--help", "what this command does and takes");
    command->set_help_all_flag();  // the whole help is the main command's
    commands.emplace_back(command, CommandRun());
    entry.declare(*command, commands.back().second);
  }

  if (args.empty()) {
    std::fputs(app.help().c_str(), stderr);
    return kUsageError;
  }
  // "salvor help [COMMAND]" as "salvor [COMMAND] --help".
  if (args[0] == "help") {
    args.erase(args.begin());
    args.push_back("--help");
  }
  const bool known = std::any_of(std::begin(kCommands), std::end(kCommands),
                                 [&](const CommandEntry& entry) { return args[0] == entry.name; });
  if (!known && (args[0].empty() || args[0][0] != '-'))
    return Fail(kUsageError, "unknown command '" + args[0] + "' (salvor --help lists the commands)");

  std::reverse(args.begin(), args.end());  // CLI11 takes the words last first
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kComplete;
  } catch (const CLI::CallForAllHelp&) {
    std::string text = app.help();
    // A heading for each command: the manual page makes a section of it.
    for (const auto& [command, run] : commands)
      text += "\nsalvor " + command->get_name() + ":\n\n" + command->help("salvor", CLI::AppFormatMode::Sub);
    std::fputs(text.c_str(), stdout);
    return kComplete;
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return kComplete;
  } catch (const CLI::ParseError& e) {
    const auto parsed = app.get_subcommands();
    return Fail(kUsageError, ParseFailure(e, parsed.empty() ? nullptr : parsed.front()));
  }
  for (auto& [command, run] : commands) {
    if (!command->parsed()) continue;
    const std::vector<std::string> rest = Leftovers(*command);
    if (!rest.empty()) return Fail(kUsageError, Leftover(*command, rest));
    return run();
  }
  if (!app.remaining().empty()) return Fail(kUsageError, "no option " + app.remaining().front() + " (salvor --help lists the options)");
  std::fputs(app.help().c_str(), stderr);
  return kUsageError;
}

}  // namespace
}  // namespace salvor::cli

int main(int argc, char** argv) {
  try {
    // Arguments come in the ANSI code page (UTF-8 on POSIX); the commands work in UTF-8.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(salvor::cli::Utf8(salvor::os::AnsiToUtf16(argv[i])));
    return salvor::cli::Run(std::move(args));
  } catch (const std::exception& e) {
    return salvor::cli::Fail(salvor::cli::kPluginError, std::string("unexpected failure: ") + e.what());
  } catch (...) {
    return salvor::cli::Fail(salvor::cli::kPluginError, "unexpected failure");
  }
}
