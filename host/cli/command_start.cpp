/*
 * Declares the options that commands share and opens the plug-in session. The option functions
 * only register: CLI11 writes to the caller's variables later, while parsing, so those must still
 * be alive then. OpenSession belongs after parsing, when the engine choice is known.
 */
#include "command_start.h"

#include "commands.h"

namespace salvor::cli {

void AddEngineOption(CLI::App& command, std::optional<std::string>& engine) {
  command
      .add_option("--engine", engine,
                  "the parse engine to load (default: the Sleuth Kit engine installed beside the plug-in; "
                  "tests give the scripted engine, whose sources are scenario files)")
      ->type_name("PATH");
}

void AddMapOption(CLI::App& command, std::optional<std::string>& map) {
  command
      .add_option("--map", map,
                  "the map 'salvor image' wrote of SOURCE (default: SOURCE.map when it is there): files with "
                  "content in areas it could not read are partial, with those ranges in the report")
      ->type_name("MAP");
}

void AddChattinessOptions(CLI::App& command, Chattiness& chattiness) {
  auto* quiet = command.add_flag_callback(
      "-q,--quiet", [&chattiness] { chattiness = Chattiness::Quiet; }, "no progress: only the result and errors");
  auto* verbose = command.add_flag_callback(
      "-v,--verbose", [&chattiness] { chattiness = Chattiness::Verbose; },
      "a line for every file as it is written, besides the progress");
  // Giving both flags is a parse error, so the result never depends on which callback runs last.
  quiet->excludes(verbose);
}

// `*status` is written only on failure; after true it still holds what the caller put there.
bool OpenSession(PluginSession& session, const std::optional<std::string>& engine, int* status) {
  std::string error;
  if (session.Open(engine, &error)) return true;
  *status = Fail(kPluginError, error);
  return false;
}

}  // namespace salvor::cli
