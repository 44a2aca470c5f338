// What the parse engine found of each volume (its extension KqDescribeVolumes): the
// protocol's volume records carry a name only, the page shows the partition, the file
// system and the size beside it.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "kit/plugin_host.h"
#include "web_json.h"

namespace salvor::web {

struct VolumeFacts {
  int32_t partition = 0;  // its number in the partition table; 0: none lists it
  uint64_t offset = 0, length = 0;
  std::string fileSystem;
};

// By volume name, for the last parse of `source`; empty when the engine cannot say.
std::map<std::u16string, VolumeFacts> EngineVolumeFacts(const kit::PluginHost& host, const std::u16string& source);

// {"partition", "fileSystem", "offset", "size"}.
Json VolumeFactsJson(const VolumeFacts& facts);

}  // namespace salvor::web
