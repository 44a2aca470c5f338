// This machine's folders as the folder browser shows them, for choosing a source image or
// an output folder by clicking. What is listed is what the system lets this user read:
// the server lists as the user, and a folder it may not open is refused in words. Every
// path is resolved first (symbolic links and "..", so the page is told where a path really
// leads); a link is shown as a link, with the kind of what it leads to. Names that are no
// UTF-8 cannot be sent to the page and are counted, not listed.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace salvor::web {

struct LocalEntry {
  std::string name, path;  // path: resolved, the folder's own path and the name
  enum class Kind { Folder, File, BlockDevice, Other, Broken } kind = Kind::Other;  // Broken: a link to nothing
  bool link = false;
  uint64_t size = 0;  // files only
};

struct LocalListing {
  std::string path;                   // the folder, resolved
  std::optional<std::string> parent;  // none at the root
  std::vector<LocalEntry> entries;    // folders first, then by name
  size_t unnamed = 0;                 // names that are not UTF-8
  bool truncated = false;             // more entries than are listed
};

struct LocalRefusal {
  int status = 0;  // 400, 403 or 404
  std::string why;
};

// Lists `folder` (absolute); at most `most` entries.
std::optional<LocalListing> ListLocalFolder(const std::string& folder, size_t most, LocalRefusal* refusal);

const char* KindName(LocalEntry::Kind kind);

}  // namespace salvor::web
