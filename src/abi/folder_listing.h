// A folder's children read straight from the parsed tree, for hosts that list large
// sources: the project's own extension beside the 21 exports. The browse protocol hands
// a host one query per file, paced for a GUI; a host that asks here gets the same
// columns (those of the node records and of the item answers) in one call, one callback
// per child. A host that never calls ListFolder sees no change. Texts are UTF-16, zero-
// terminated, and live only for the callback; everything is cdecl.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/protocol_numbers.h"

namespace salvor::abi {

// The folder id of the top level: the top-layer marker's own id, whose children are the
// volumes.
inline constexpr uint64_t kListingTopLevel = 1;

enum ListingWhat : uint32_t {
  kListFolders = 1,  // volumes and folders
  kListFiles = 2,
};

struct ListingRequest {
  uint32_t structSize;         // sizeof(ListingRequest): later versions only append fields
  uint32_t what;               // ListingWhat bits; 0 reads as both
  alignas(8) uint64_t folder;  // a volume's or folder's id, or kListingTopLevel
  uint32_t first;              // the position in the child list to start at (0: the first)
  uint32_t count;              // at most this many children are told
};

// A listed node's kind, as the tree and the protocol's identifiers number them.
enum ListedKind : int32_t {
  kListedVolume = kNodeTypeVolume,
  kListedFile = kNodeTypeFile,
  kListedFolder = kNodeTypeFolder,
};

struct ListedEntry {
  uint32_t structSize;         // sizeof(ListedEntry)
  int32_t kind;                // ListedKind
  alignas(8) uint64_t id;      // the node's id, as the protocol's records carry it
  alignas(8) uint64_t parent;  // the listed folder's id (kListingTopLevel for volumes)
  alignas(8) uint64_t size;    // bytes (the item's "Size, bytes" without its 32-bit cut)
  alignas(8) uint64_t createdTime;   // FILETIME of `created`, 0 when it reads as none
  alignas(8) uint64_t modifiedTime;  // FILETIME of `modified`
  const char16_t* name;        // never null; empty texts are ""
  const char16_t* extension;   // as the item's "Extension" column
  const char16_t* sizeText;    // as the item's "Size, bytes" column ("1 234 567")
  const char16_t* attributes;  // the engine's words, e.g. "DELETED|HIDDEN"
  const char16_t* created;     // the date texts as the engine gave them
  const char16_t* modified;
  uint32_t icon;               // the node record's icon_id for a volume or folder, the
                               // "Type" column's value for a file (as unsigned)
  uint32_t children;           // all children (the node record's list_mode is children != 0)
  uint32_t files;              // files among them (count_type is 2 when files != 0)
  uint32_t position;           // the place in the folder's child list: the next page starts after it
  uint8_t deleted;             // 1 when the attributes hold the word DELETED
  uint8_t carved;              // 1 when they hold CARVED: found by content
  uint8_t reserved[2];
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(ListingRequest) == 24);
static_assert(offsetof(ListingRequest, folder) == 8);
static_assert(offsetof(ListingRequest, count) == 20);
static_assert(sizeof(ListedEntry) == 96);
static_assert(offsetof(ListedEntry, id) == 8);
static_assert(offsetof(ListedEntry, modifiedTime) == 40);
static_assert(offsetof(ListedEntry, name) == 48);
static_assert(offsetof(ListedEntry, icon) == 72);
static_assert(offsetof(ListedEntry, position) == 84);
static_assert(offsetof(ListedEntry, deleted) == 88);
#endif

// What ListFolder returns when it lists nothing.
enum ListingResult : int32_t {
  kListingNotReady = -1,    // no parsed tree: no source, a parse runs, none finished, or it was cancelled
  kListingNotFound = -2,    // no volume or folder with that id
  kListingBadRequest = -3,  // a null or too short request, or no callback
};

// Called on the caller's thread, once per child told, in the tree's child order (folders
// first, then files). It must not call into the plug-in's exports.
typedef void(SALVOR_CDECL* ListingFn)(void* cookie, const ListedEntry* entry);
// The number of children of the kinds asked (>= 0) after telling those from `first` on,
// at most `count`; or a ListingResult.
typedef int32_t(SALVOR_CDECL* ListFolderFn)(const ListingRequest* request, ListingFn fn, void* cookie);

inline constexpr const char* kExportListFolder = "ListFolder";

}  // namespace salvor::abi
