/*
 * Turns a request type and its untyped record into the query object that will answer it. The type
 * alone decides how the record pointer is read, so the caller must pass the record that belongs to
 * that type. Types without a case go on to StandardFactory with both arguments unchanged.
 */
#include "handlers/bak_factory.h"

#include "abi/query_types.h"
#include "queries/count_queries.h"
#include "queries/data_queries.h"
#include "queries/generic_request.h"
#include "queries/init_queries.h"
#include "queries/item_queries.h"
#include "queries/object_queries.h"
#include "queries/plugin_controls.h"
#include "queries/recover_queries.h"
#include "queries/root_layer_query.h"
#include "queries/tree_root_query.h"
#include "queries/user_form_queries.h"
#include "tree/add_hierarchy.h"
#include "tree/parse_hierarchy.h"

namespace salvor {

xBaseQuery* xBakFactory::Create(uint32_t type, const void* record) {
  // Cast before the type is known; only the cases whose record is an identifier use the result.
  const auto* id = static_cast<const sObjID*>(record);
  const auto typeNumber = static_cast<int32_t>(type);
  using namespace query_type;
  switch (type) {
    case kInit: return new xInit(static_cast<const sInit*>(record));
    case kRootLayer: return new xGetRootLayer();
    case kSubLayer: return new xSubFoldersQuery(id);
    case kSubCnt: return new xFoldersCountQuery(id);
    case kRecover: return new xRecoverQuery(static_cast<const sRecover*>(record));
    case kItems: return new xGetItemsQuery(id);
    case kItemsCnt: return new xGetItemsCountQuery(id);
    case kDataNode: return new xBakInfo(id);
    case kDataItem: return new xItemDataQuery(typeNumber, id);
    // Both item types share one class, so the type number goes along to tell them apart.
    case kItem:
    case kItemUntagged: return new xItemQuery(typeNumber, id);
    case kTreeRoot: {
      // This record is read as posted text, not as an sObjID.
      const WString path = PostedText(record);
      auto* query = new xRootInfo(path);
      // Set only once the query exists, so a constructor that throws leaves the current source
      // path as it was.
      SetCurrentSourcePath(path);
      return query;
    }
    case kOpenDiscForm: return new xOpenDiscForm(typeNumber);
    case kParseHierarchy: return new xParseHierarchy();
    case kAddHierarchy: return new xAddHierarchy(static_cast<const UGElement*>(record));
    case kReopenExist:
    case kReopenStored: return new xReopenExist(typeNumber);
    case kSearchOrphaned: return new xSearchOrphaned(typeNumber);
    case kNoSearchOrphaned: return new xNoSearchOrphaned(typeNumber);
    case kOpenDisc: return new xOpenDisc(static_cast<const sUserForm*>(record));
    case kReInitDisp: return new xReInitDisp(typeNumber);
    default: return StandardFactory::Create(type, record);
  }
}

}  // namespace salvor
