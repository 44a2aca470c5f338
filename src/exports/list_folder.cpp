// The project's own extension beside the 21 exports: a folder's children told straight
// from the parsed tree, with the columns the node records and the item answers carry, so
// that a host listing a large source needs no query per file.
#include <cstddef>

#include "abi/folder_listing.h"
#include "abi/protocol_numbers.h"
#include "dispatcher/plugin_state.h"
#include "handlers/node_texts.h"
#include "handlers/parse_date_text.h"
#include "salvor/records.h"
#include "source/bak_dispetcher.h"
#include "support/xglobal.h"
#include "abi/attribute_words.h"
#include "tree/tree.h"

using namespace salvor;

namespace {

// The hosts' C header and this side describe one layout.
static_assert(sizeof(salvor_listing_request) == sizeof(abi::ListingRequest));
static_assert(offsetof(salvor_listing_request, count) == offsetof(abi::ListingRequest, count));
static_assert(sizeof(salvor_listed_entry) == sizeof(abi::ListedEntry));
static_assert(offsetof(salvor_listed_entry, name) == offsetof(abi::ListedEntry, name));
static_assert(offsetof(salvor_listed_entry, icon) == offsetof(abi::ListedEntry, icon));
static_assert(offsetof(salvor_listed_entry, deleted) == offsetof(abi::ListedEntry, deleted));

bool Wanted(const xTree& child, uint32_t what) {
  return child.isContainer() ? (what & abi::kListFolders) != 0 : (what & abi::kListFiles) != 0;
}

// The folder's counters answer without a walk, so a page costs what it tells; the root's
// volumes are few and counted.
uint32_t CountWanted(const xTree& folder, bool top, uint32_t what) {
  const xTreeChildren& children = folder.children();
  if (what == (abi::kListFolders | abi::kListFiles)) return children.size();
  if (top) {
    uint32_t n = 0;
    for (const xTree* child : children) n += Wanted(*child, what) ? 1 : 0;
    return n;
  }
  const uint32_t files = folder.fileCount();
  return (what & abi::kListFiles) != 0 ? files : children.size() - files;
}

void Tell(const xTree& child, uint64_t parent, uint32_t position, abi::ListingFn fn, void* cookie) {
  // The texts are built here and live until the callback returns.
  const WString name = child.NameCopy();
  const WString extension = ExtensionOf(name);
  const WString sizeText = SizeText(child.size());
  abi::ListedEntry e{};
  e.structSize = sizeof e;
  e.kind = child.kind();
  e.id = static_cast<uint64_t>(child.id());
  e.parent = parent;
  e.size = child.size();
  e.createdTime = ParseDateText(child.created());
  e.modifiedTime = ParseDateText(child.modified());
  e.name = name.c_str();
  e.extension = extension.c_str();
  e.sizeText = sizeText.c_str();
  e.attributes = child.attributes().c_str();
  e.created = child.created().c_str();
  e.modified = child.modified().c_str();
  e.icon = child.isContainer() ? abi::kIconFolder : static_cast<uint32_t>(abi::kTypeValueFile);
  e.children = child.childCount();
  e.files = child.fileCount();
  e.position = position;
  e.deleted = abi::HasAttributeWord(child.attributes().view(), abi::kAttributeDeleted) ? 1 : 0;
  e.carved = abi::HasAttributeWord(child.attributes().view(), abi::kAttributeCarved) ? 1 : 0;
  fn(cookie, &e);
}

int32_t List(const xTree& root, const abi::ListingRequest& request, abi::ListingFn fn, void* cookie) {
  const uint32_t what = request.what == 0 ? (abi::kListFolders | abi::kListFiles) : request.what;
  const xTree* folder = &root;
  if (request.folder != abi::kListingTopLevel) {
    // Ids are unique once the parse has renumbered the tree. The lookup only reads.
    folder = const_cast<xTree&>(root).FindFolderById(static_cast<int64_t>(request.folder), const_cast<xTree*>(&root));
    if (folder == nullptr) return abi::kListingNotFound;
  }
  const xTreeChildren& children = folder->children();
  uint32_t told = 0;
  for (uint32_t i = request.first; i < children.size() && told < request.count; ++i) {
    const xTree& child = *children[i];
    if (!Wanted(child, what)) continue;
    Tell(child, request.folder, i, fn, cookie);
    ++told;
  }
  return static_cast<int32_t>(CountWanted(*folder, folder == &root, what));
}

}  // namespace

extern "C" int32_t SALVOR_CDECL ListFolder(const abi::ListingRequest* request, abi::ListingFn fn, void* cookie) {
  // Fields appended later are read only when the host's struct has them.
  if (request == nullptr || fn == nullptr || request->structSize < sizeof(abi::ListingRequest))
    return abi::kListingBadRequest;
  try {
    auto* dispatcher = dynamic_cast<xBakDispetcher*>(plugin::RegisteredDispetcher());
    if (dispatcher == nullptr) return abi::kListingNotReady;
    int32_t result = abi::kListingNotReady;
    if (!dispatcher->ReadParsedTree([&](const xTree& root) { result = List(root, *request, fn, cookie); }))
      return abi::kListingNotReady;
    return result;
  } catch (...) {
    xGlobal::WriteException(WString(u"Exception in ListFolder"));
    return abi::kListingNotReady;
  }
}

// The signature is the one a host resolves: a mismatch fails to compile here.
namespace salvor::exports_check {
inline constexpr abi::ListFolderFn kListFolder = &ListFolder;
}
