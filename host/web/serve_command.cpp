// salvor serve: a local web application on the loopback address. The plug-in is driven
// as `salvor browse` drives it (the host kit, posted queries, their answers); the page
// shows what it answers.
#include "serve_command.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "command_start.h"
#include "commands.h"
#include "exit_status.h"
#include "image_map.h"
#include "interrupt_escalation.h"
#include "platform/own_files.h"
#include "plugin_session.h"
#include "source_kind.h"
#include "web_server.h"

namespace salvor::web {
namespace {

namespace fs = std::filesystem;

// The interrupt callback and the waiting loop in RunServe share only this flag: the callback sets
// it, the loop reads it every 100 ms, and nothing sets it back.
std::atomic<bool> interrupted{false};
void OnInterrupt() { interrupted.store(true); }

struct ServeOptions {
  std::string source;
  int port = 0;
  bool open = false;
  std::optional<std::string> engine, map;
};

// Goes from cheap checks to lasting effects: the source path, the plug-in, the engine, the server,
// the host registration and last the port. A failure before serving returns its own exit status at
// once.
int RunServe(const ServeOptions& options) {
  const std::string& source = options.source;
  const int port = options.port;
  const bool open = options.open;
  std::u16string sourcePath;
  if (!source.empty()) {
    sourcePath = cli::AbsolutePath(source);
    // With an error code exists() does not throw: a path that cannot be looked at counts as
    // missing.
    std::error_code ec;
    if (!fs::exists(fs::path(sourcePath), ec))
      return cli::Fail(cli::kSourceFailure, "the source " + cli::Utf8(sourcePath) + " does not exist");
  }

  cli::PluginSession plugin;
  std::string why;
  if (!plugin.Open(options.engine, &why))
    return cli::Fail(cli::kPluginError, why);
  if (!sourcePath.empty()) {
    const std::string refusal = cli::SourceRefusal(fs::path(sourcePath), [&] { return plugin.EngineReadsFolders(); });
    if (!refusal.empty()) return cli::Fail(cli::kSourceFailure, refusal);
  }
  kit::PluginHost& host = plugin.host();
  // The engine the plug-in will use, loaded first, says whether it can carve.
  plugin.LoadEngineBesidePlugin();
  // The result is turned round: AskEngineToCarve gives something only when the engine refuses,
  // while Carving's setter gives true when the engine took the wish. Without the export the page
  // is told that carving is not available.
  Carving carving{host.EngineExport("KqSetCarving") != nullptr, [&plugin](bool on) { return !plugin.AskEngineToCarve(on); }};
  if (!sourcePath.empty()) {
    const cli::ImageMapUse map = cli::TellEngineTheImageMap(plugin, fs::path(sourcePath), options.map);
    if (map.refusal) return cli::Fail(map.refusal->status, map.refusal->why);
    if (!map.note.empty()) std::printf("%s\n", map.note.c_str());
  }
  const fs::path runDir = plugin.runDirectory().Make(&why);
  if (runDir.empty()) return cli::Fail(cli::kPluginError, why);
  // The plug-in keeps a browse session's log in its own-files folder, named after the source.
  const fs::path pluginFolder = fs::path(cli::Utf16(plugin.pluginPath())).parent_path();
  const fs::path logFolder(os::OwnFilesDirectory(pluginFolder.u16string()));

  int status = 0;
  {
    // The server borrows the host and its teller borrows the plug-in, so both are declared outside
    // this block and outlive it.
    WebServer server(host, logFolder, carving);
    server.SetImageMapTeller([&plugin](const fs::path& image) -> std::optional<std::string> {
      const cli::ImageMapUse map = cli::TellEngineTheImageMap(plugin, image, std::nullopt);
      if (map.refusal) return map.refusal->why;
      return std::nullopt;
    });
    if (!server.Prepare(&why)) return cli::Fail(cli::kOutputFailure, why);
    if (!host.DllInitialize(runDir.u16string()) || host.Register() != 0)
      return cli::Fail(cli::kPluginError, "the plug-in did not accept a host (DllInitialize or RegisterServer failed)");
    if (server.Bind(port, &why) < 0) {
      // This early return has to undo the registration itself; the usual end does so after the
      // serving thread has been joined.
      host.Unregister();
      return cli::Fail(cli::kUsageError, why);
    }
    cli::InterruptEscalation interrupts(&OnInterrupt, "");
    // A process ended at once still takes the private preview folder with it.
    interrupts.OnForcedEnd([settle = plugin.runDirectory().ForcedEndSettlement(), previews = server.previewFolder()](
                               const std::string&) {
      // Both captures are values taken beforehand, so a forced end needs nothing from the server
      // object.
      settle();
      std::error_code ignored;
      fs::remove_all(previews, ignored);
    });

    // Can be asked only after Bind, which settles the port and makes the token.
    const std::string address = server.EntryAddress();
    std::printf("salvor serve: open %s\n(Ctrl-C ends the server)\n", address.c_str());
    std::fflush(stdout);
    if (!sourcePath.empty()) {
      server.NoteOpening(sourcePath);
      // A failed opening does not end the server: the page can still open another source. The
      // status is kept and returned once the server has stopped.
      if (const auto opened = server.session().OpenSource(sourcePath); !opened)
        status = cli::Fail(cli::kSourceFailure, opened.why());
    }
    if (open) {
      // The address is ours: digits, a port and a hexadecimal token, nothing from outside.
      const std::string command = "xdg-open '" + address + "' >/dev/null 2>&1 &";
      // The trailing & puts xdg-open in the background, so system() does not wait for the browser.
      // The single quotes keep the shell from reading the ? in the address as a pattern.
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "salvor: could not start a browser; open the address above\n");
    }

    // Serve blocks while it listens, so it gets a thread of its own and this one waits for the
    // interrupt.
    std::thread serving([&server] { server.Serve(); });
    while (!interrupted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("salvor serve: stopping\n");
    // Stop makes Serve return; joining before it would wait for ever.
    server.Stop();
    serving.join();
    // No callback may reach the server's session once it is gone.
    host.Unregister();
  }
  return status;
}

}  // namespace

void DeclareServe(CLI::App& command, cli::CommandRun& run) {
  // The parser writes into these fields after this function has returned. The run function holds a
  // share of the same object, which keeps it alive and lets it see the parsed values.
  auto options = std::make_shared<ServeOptions>();
  command.description(
      "Opens SOURCE (or, from the page, an image path or a drive) and serves the browse protocol "
      "as a page on http://127.0.0.1: the tree, folder contents, properties and previews, and the "
      "recovery of a selection. The address printed at start carries the token the page needs; "
      "Ctrl-C ends the server.");
  command.add_option("SOURCE", options->source, "a disk image to open at start");
  command.add_option("--port", options->port, "the port on 127.0.0.1 (default: one the system picks)")
      ->check(CLI::Range(0, 65535));
  command.add_flag("--open", options->open, "open the page in the desktop's browser");
  cli::AddMapOption(command, options->map);
  cli::AddEngineOption(command, options->engine);
  run = [options] { return RunServe(*options); };
}

}  // namespace salvor::web
