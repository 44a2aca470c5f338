// salvor browse as the other commands reach it: `salvor recover --partition` recovers one
// volume through a selection, the way a host does.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "command_start.h"

namespace salvor::cli {

struct BrowseOptions {
  std::optional<std::string> source, engine, info, out, pick, orphaned;
  std::vector<std::string> recover;
  std::optional<std::string> partition;  // recover this volume: its number (1 for the first) or its name
  std::optional<std::string> map;        // the image's map, when not IMAGE.map beside it
  bool json = false, drive = false, noHash = false, longListing = false, carve = false;
  bool progressLines = false;  // progress off a terminal too, in lines
  bool allowSameDisk = false;  // recover onto the source itself
  Chattiness chattiness = Chattiness::Normal;
};

int RunBrowse(const BrowseOptions& options);

}  // namespace salvor::cli
