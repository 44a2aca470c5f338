// What the salvor commands share: --engine (every command that loads the plug-in), --map
// (the commands that read an image), --quiet and --verbose (the commands that run for a
// while), and the plug-in session opened with the chosen engine.
#pragma once
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "plugin_session.h"

namespace salvor::cli {

void AddEngineOption(CLI::App& command, std::optional<std::string>& engine);
// --map: the map of an image `salvor image` made, when it is not IMAGE.map beside it.
void AddMapOption(CLI::App& command, std::optional<std::string>& map);

enum class Chattiness { Quiet, Normal, Verbose };
void AddChattinessOptions(CLI::App& command, Chattiness& chattiness);

// Opens the plug-in with the engine of --engine; false with the reason printed and the
// exit status in `*status`.
bool OpenSession(PluginSession& session, const std::optional<std::string>& engine, int* status);

}  // namespace salvor::cli
