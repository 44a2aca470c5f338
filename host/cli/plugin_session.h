// The plug-in as the salvor command uses it: found beside the command, with the parse
// engine given by --engine loaded first (so the plug-in's own lookup by bare name finds
// it), and otherwise the engine installed beside the plug-in.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "kit/plugin_host.h"
#include "run_directory.h"

namespace salvor::cli {

class PluginSession {
 public:
  // False with the reason in words in `error`.
  bool Open(const std::optional<std::string>& enginePath, std::string* error);
  kit::PluginHost& host() { return host_; }
  // The working folder of this run; it outlives the plug-in, which may write into it
  // until it is unloaded.
  RunDirectory& runDirectory() { return runDirectory_; }
  const std::string& pluginPath() const { return pluginPath_; }
  // Whether the engine says a folder is a source it reads (the engines' optional
  // KqReadsFolders). Without --engine, asks the engine installed beside the plug-in,
  // the one the plug-in would load.
  bool EngineReadsFolders();
  // Asks the engine to carve in the parses that follow, or (`on` false) no longer to (the
  // engines' optional KqSetCarving): nothing when it will, else why not and the exit
  // status that earns.
  struct Refusal {
    int status;
    std::string why;
  };
  std::optional<Refusal> AskEngineToCarve(bool on = true);
  // Tells the engine that its saves need not hash what they write (the engines' optional
  // KqSetSaveHashing): a run that keeps no hashes then does no hashing at all. An engine
  // without it hashes as before, and nothing reads its hashes.
  void AskEngineNotToHash();
  // Loads the engine installed beside the plug-in, unless --engine gave one, else the one
  // the system's search finds by its bare name: the module the plug-in's own lookup by
  // bare name then finds, and whose extensions a host may ask. False when there is none.
  bool LoadEngineBesidePlugin();
  // What the engine says it reads (its KqReadableFormats lines), or empty.
  std::string EngineFormats();
  // Whether the engine reads `source` at all (KqRecognisesSource); nullopt when it cannot
  // tell or has no such extension.
  std::optional<bool> EngineRecognises(const std::u16string& source);

  template <typename Fn>
  Fn Export(const char* name) const {
    return host_.ExportAs<Fn>(name);
  }

 private:
  RunDirectory runDirectory_;
  kit::PluginHost host_;
  std::string pluginPath_;
};

inline constexpr const char* kNoEngine = "there is no parse engine beside the plug-in: name one with --engine PATH";

// An absolute form of a path the user typed (relative to the current directory).
std::u16string AbsolutePath(const std::string& path);
std::string Utf8(std::u16string_view text);
std::u16string Utf16(const std::string& text);

}  // namespace salvor::cli
