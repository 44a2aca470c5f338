// salvor: recovers files from damaged disk images and drive partitions through the
// salvor plug-in, as a host of its own.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/text.h"
#include "plugin_session.h"
#include "web/serve_command.h"

namespace salvor::cli {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "salvor: %s\n", message.c_str());
  return status;
}

namespace {

constexpr const char* kUsage =
    "usage: salvor COMMAND [ARGUMENTS]\n"
    "\n"
    "Recovers files from damaged disk images and drive partitions.\n"
    "\n"
    "commands:\n"
    "  recover SOURCE OUTDIR   recover everything the source holds into a new folder of OUTDIR\n"
    "  browse SOURCE           open the source as a host does: its tree, an object's properties\n"
    "                          and preview, the recovery of a selection\n"
    "  drives                  list the machine's drives\n"
    "  info                    what the plug-in says about itself\n"
    "  serve [SOURCE]          the same in a browser: a page on http://127.0.0.1 (the printed\n"
    "                          address carries its token)\n"
    "\n"
    "Every command takes --engine PATH (the parse engine to use; by default the one installed\n"
    "beside the plug-in) and --help.\n";

int Run(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    std::fputs(ExitStatusHelp().c_str(), args.empty() ? stderr : stdout);
    return args.empty() ? kUsageError : 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "recover") return RunRecover(rest);
  if (args[0] == "browse") return RunBrowse(rest);
  if (args[0] == "drives") return RunDrives(rest);
  if (args[0] == "info") return RunInfo(rest);
  if (args[0] == "serve") return web::RunServe(rest);
  return Fail(kUsageError, "unknown command '" + args[0] + "' (salvor --help lists the commands)");
}

}  // namespace
}  // namespace salvor::cli

int main(int argc, char** argv) {
  try {
    // Arguments come in the ANSI code page (UTF-8 on POSIX); the commands work in UTF-8.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(salvor::cli::Utf8(salvor::os::AnsiToUtf16(argv[i])));
    return salvor::cli::Run(args);
  } catch (const std::exception& e) {
    return salvor::cli::Fail(salvor::cli::kPluginError, std::string("unexpected failure: ") + e.what());
  } catch (...) {
    return salvor::cli::Fail(salvor::cli::kPluginError, "unexpected failure");
  }
}
