/*
 * Walks a selection with a stack of folder ids instead of recursion, so a deep tree costs heap and
 * not call stack. Files go to the caller's visitor as they are met, everything else is stacked and
 * listed later. The first listing that fails ends the walk with its failure, though the visitor
 * has already seen the files before it.
 */
#include "subtree_walk.h"

#include <set>

#include "abi/folder_listing.h"

namespace salvor::web {

kit::BrowseResult<WalkCounts> WalkFiles(kit::BrowseSession& session, const std::vector<uint64_t>& ids,
                                        const std::function<void(const kit::BrowseEntry&)>& visit) {
  WalkCounts counts;
  std::set<uint64_t> seen;
  std::vector<uint64_t> folders;
  const auto take = [&](const kit::BrowseEntry& e) {
    // One set serves files and folders alike, so a folder named both directly and through its
    // parent is walked and counted once.
    if (!seen.insert(e.id.own.id).second) return;
    if (e.kind == kit::EntryKind::File) visit(e);
    else folders.push_back(e.id.own.id);
  };
  for (const uint64_t id : ids) {
    if (id == abi::kListingTopLevel) {
      auto volumes = session.Folders(id);
      if (!volumes) return volumes.failure();
      for (const kit::BrowseEntry& v : *volumes) take(v);
      continue;
    }
    const std::optional<kit::BrowseEntry> e = session.Find(id);
    if (!e) return kit::BrowseFailure{kit::BrowseError::NotFound, "no object with id " + std::to_string(id)};
    take(*e);
  }
  while (!folders.empty()) {
    const uint64_t folder = folders.back();
    folders.pop_back();
    ++counts.folders;
    auto files = session.Files(folder);
    if (!files) return files.failure();
    for (const kit::BrowseEntry* f : files->files) take(*f);
    auto subs = session.Folders(folder);
    if (!subs) return subs.failure();
    for (const kit::BrowseEntry& sub : *subs) take(sub);
  }
  return counts;
}

}  // namespace salvor::web
