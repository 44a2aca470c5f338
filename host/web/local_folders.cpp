/*
 * Lists one folder of this machine, or says in a status and words why not. ListLocalFolder checks
 * the path text, resolves it, opens the folder and then walks it; an entry passes the name check
 * and the cap before its kind and link target are looked up, and the sort comes last. Errors
 * before the walk refuse the request, while a failed look at one entry leaves the others listed.
 */
#include "local_folders.h"

#include <algorithm>
#include <system_error>

#include "platform/utf8.h"

namespace salvor::web {
namespace {

namespace fs = std::filesystem;

// Text counts as UTF-8 when the way to UTF-16 and back gives the same bytes.
bool IsUtf8(const std::string& text) { return Utf16ToUtf8(Utf8ToUtf16(text)) == text; }

LocalEntry::Kind KindOf(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::directory: return LocalEntry::Kind::Folder;
    case fs::file_type::regular: return LocalEntry::Kind::File;
    case fs::file_type::block: return LocalEntry::Kind::BlockDevice;
    case fs::file_type::not_found: return LocalEntry::Kind::Broken;
    default: return LocalEntry::Kind::Other;
  }
}

std::string Refused(const std::string& path, const std::error_code& ec) {
  if (ec == std::errc::permission_denied) return "cannot read " + path + ": permission denied";
  return "cannot read " + path + ": " + ec.message();
}

}  // namespace

const char* KindName(LocalEntry::Kind kind) {
  switch (kind) {
    case LocalEntry::Kind::Folder: return "folder";
    case LocalEntry::Kind::File: return "file";
    case LocalEntry::Kind::BlockDevice: return "device";
    case LocalEntry::Kind::Broken: return "broken";
    case LocalEntry::Kind::Other: break;
  }
  return "other";
}

std::optional<LocalListing> ListLocalFolder(const std::string& folder, size_t most, LocalRefusal* refusal) {
  const auto refuse = [&](int status, std::string why) {
    *refusal = LocalRefusal{status, std::move(why)};
    return std::nullopt;
  };
  // The system calls take the path as a C string and would stop at the NUL, opening another folder
  // than the one named.
  if (folder.find('\0') != std::string::npos) return refuse(400, "the path holds a NUL character");
  if (folder.empty() || folder.front() != '/') return refuse(400, "the path must be a full path");
  std::error_code ec;
  const fs::path real = fs::canonical(fs::path(folder), ec);
  if (ec == std::errc::no_such_file_or_directory) return refuse(404, folder + " does not exist");
  if (ec) return refuse(ec == std::errc::permission_denied ? 403 : 400, Refused(folder, ec));
  if (!fs::is_directory(real, ec)) return refuse(400, real.string() + " is not a folder");
  fs::directory_iterator it(real, ec);
  if (ec) return refuse(ec == std::errc::permission_denied ? 403 : 400, Refused(real.string(), ec));

  LocalListing listing;
  listing.path = real.string();
  // The root has no relative part and so gets no parent.
  if (real.has_relative_path()) listing.parent = real.parent_path().string();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    std::string name = e.path().filename().string();
    if (!IsUtf8(name)) {
      ++listing.unnamed;
      continue;
    }
    // Checked before the entry is added, so a folder with exactly `most` names is not marked
    // truncated. The cap counts in the order the system yields the entries, before the sort.
    if (listing.entries.size() >= most) {
      listing.truncated = true;
      break;
    }
    LocalEntry entry;
    entry.name = std::move(name);
    entry.path = e.path().string();
    // An error code of its own, so that one unreadable entry does not end the walk through ec.
    std::error_code own;
    entry.link = e.is_symlink(own);
    // What a link leads to: its kind, and its resolved path for the page to go on with.
    entry.kind = KindOf(e.status(own));
    if (entry.link && entry.kind != LocalEntry::Kind::Broken) {
      const fs::path target = fs::canonical(e.path(), own);
      // A target that cannot be resolved makes a broken link; one whose path is no UTF-8 leaves
      // the link's own path in place.
      if (own) entry.kind = LocalEntry::Kind::Broken;
      else if (IsUtf8(target.string())) entry.path = target.string();
    }
    if (entry.kind == LocalEntry::Kind::File) entry.size = e.file_size(own);
    listing.entries.push_back(std::move(entry));
  }
  std::sort(listing.entries.begin(), listing.entries.end(), [](const LocalEntry& a, const LocalEntry& b) {
    const bool af = a.kind == LocalEntry::Kind::Folder, bf = b.kind == LocalEntry::Kind::Folder;
    return af != bf ? af : a.name < b.name;
  });
  return listing;
}

}  // namespace salvor::web
