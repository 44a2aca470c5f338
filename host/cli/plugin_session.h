// The plug-in as the salvor command uses it: found beside the command, with the parse
// engine given by --engine loaded first (so the plug-in's own lookup by bare name finds
// it), and otherwise the engine installed beside the plug-in.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "kit/plugin_host.h"

namespace salvor::cli {

class PluginSession {
 public:
  // False with the reason in words in `error`.
  bool Open(const std::optional<std::string>& enginePath, std::string* error);
  kit::PluginHost& host() { return host_; }
  const std::string& pluginPath() const { return pluginPath_; }

  template <typename Fn>
  Fn Export(const char* name) const {
    return host_.ExportAs<Fn>(name);
  }

 private:
  kit::PluginHost host_;
  std::string pluginPath_;
};

// A new folder of this run (under the temporary directory) for the plug-in's working
// files and logs; empty with the reason in `error` when it cannot be made.
std::filesystem::path MakeRunDirectory(std::string* error);

// An absolute form of a path the user typed (relative to the current directory).
std::u16string AbsolutePath(const std::string& path);
std::string Utf8(std::u16string_view text);
std::u16string Utf16(const std::string& text);

}  // namespace salvor::cli
