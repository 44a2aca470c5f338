// Every file below a selection, as a recovery of it would take them: a volume or folder
// takes its whole subtree, id 1 the whole source. Listings are read as the walk needs
// them; each file is visited once, however often the selection names it.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/browse_session.h"

namespace salvor::web {

struct WalkCounts {
  uint64_t folders = 0;  // volumes and folders walked
};

kit::BrowseResult<WalkCounts> WalkFiles(kit::BrowseSession& session, const std::vector<uint64_t>& ids,
                                        const std::function<void(const kit::BrowseEntry&)>& visit);

}  // namespace salvor::web
