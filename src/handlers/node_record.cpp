/*
 * Turns tree nodes into the records and request identifiers of browse answers. Both functions fill
 * the own identifier alike, from the node's id and all bits set.
 */
#include "handlers/node_record.h"

#include "abi/protocol_numbers.h"
#include "tree/tree.h"

namespace salvor {

namespace {

constexpr uint64_t kAllBits = ~0ull;
constexpr uint32_t kFolderIcon = abi::kIconFolder;

}  // namespace

sNodeInfo MakeNodeRecord(const xTree& node, const sBaseID& parent, uint32_t type) {
  sNodeInfo record;
  record.info.own() = sBaseID(static_cast<uint64_t>(node.id()), kAllBits, 0, type);
  record.info.parent = parent;
  record.info.type_view = 0;
  record.info.data_state = 0;
  record.info.alias = WString(u"folders");
  record.name = node.NameCopy();
  record.type = type;
  record.icon_id = kFolderIcon;
  // Either mode stays 0 for a zero counter: 3 children and no files give kListModeHasChildren with
  // count type 0.
  record.list_mode = node.childCount() != 0 ? abi::kListModeHasChildren : 0;
  record.count_type = node.fileCount() != 0 ? abi::kCountTypeHasFiles : 0;
  return record;
}

sObjID MakeItemRequest(const xTree& file, const sBaseID& folder) {
  return sObjID(sBaseID(static_cast<uint64_t>(file.id()), kAllBits, 0, static_cast<uint32_t>(file.kind())), folder);
}

}  // namespace salvor
