// The map that `salvor image` writes beside its image, told to the parse engine before a
// parse: the areas it could not read hold no true bytes in the image, so the engine saves
// a file with content there as partial, with its unread ranges, and names a folder whose
// entries lie there.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "plugin_session.h"

namespace salvor::cli {

struct ImageMapUse {
  std::optional<PluginSession::Refusal> refusal;  // the run must not go on
  std::string note;                               // what was told, for the user; empty: no map
};

// The map is `mapOption` when given, else IMAGE.map when it lies beside `source`. A map
// that cannot be read, or an engine that cannot take it, is a refusal: files over the
// unread areas would pass for whole.
ImageMapUse TellEngineTheImageMap(PluginSession& session, const std::filesystem::path& source,
                                  const std::optional<std::string>& mapOption);

}  // namespace salvor::cli
