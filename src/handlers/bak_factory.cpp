#include "handlers/bak_factory.h"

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
  const auto* id = static_cast<const sObjID*>(record);
  const auto typeNumber = static_cast<int32_t>(type);
  switch (type) {
    case 1: return new xInit(static_cast<const sInit*>(record));
    case 16: return new xGetRootLayer();
    case 17: return new xSubFoldersQuery(id);
    case 18: return new xFoldersCountQuery(id);
    case 19: return new xRecoverQuery(static_cast<const sRecover*>(record));
    case 20: return new xGetItemsQuery(id);
    case 21: return new xGetItemsCountQuery(id);
    case 22: return new xBakInfo(id);
    case 23: return new xItemDataQuery(typeNumber, id);
    case 25:
    case 26: return new xItemQuery(typeNumber, id);
    case 33: {
      const WString path = PostedText(record);
      auto* query = new xRootInfo(path);
      SetCurrentSourcePath(path);
      return query;
    }
    case 79: return new xOpenDiscForm(typeNumber);
    case 128: return new xParseHierarchy();
    case 129: return new xAddHierarchy(static_cast<const UGElement*>(record));
    case 130:
    case 147: return new xReopenExist(typeNumber);
    case 131: return new xSearchOrphaned(typeNumber);
    case 132: return new xNoSearchOrphaned(typeNumber);
    case 139: return new xOpenDisc(static_cast<const sUserForm*>(record));
    case 144: return new xReInitDisp(typeNumber);
    default: return StandardFactory::Create(type, record);
  }
}

}  // namespace salvor
