#include "queries/standard_factory.h"

#include "base/wformat.h"
#include "queries/bubble_click_query.h"
#include "queries/cancel_query.h"
#include "queries/corruption_query.h"
#include "queries/count_queries.h"
#include "queries/data_queries.h"
#include "queries/filter_query.h"
#include "queries/generic_request.h"
#include "queries/icons_query.h"
#include "queries/init_queries.h"
#include "queries/item_queries.h"
#include "queries/minor_queries.h"
#include "queries/node_queries.h"
#include "queries/notice_queries.h"
#include "queries/notify_query.h"
#include "queries/object_queries.h"
#include "queries/progress_queries.h"
#include "queries/recover_queries.h"
#include "queries/root_layer_query.h"
#include "queries/set_timeout_query.h"
#include "queries/tree_root_query.h"
#include "queries/user_form_queries.h"

namespace salvor {

xBaseQuery* StandardFactory::Create(uint32_t type, const void* record) {
  const auto* id = static_cast<const sObjID*>(record);
  switch (type) {
    case 1: return new qInit(static_cast<const sInit*>(record));
    case 2: return new qReinit(static_cast<const sInit*>(record));
    case 3: return new qCancel(static_cast<const sCancel*>(record));
    case 4: return new qCancelInternal(static_cast<const sCancel*>(record));
    case 5: return new qFilter(record);
    case 16: return new qRootLayer();
    case 17: return new qSubLayer(id);
    case 18: return new qSubCnt(id);
    case 19: return new qRecover(static_cast<const sRecover*>(record));
    case 20: return new qItems(id);
    case 21: return new qItemsCnt(id);
    case 22: return new qDataNode(id);
    case 23:
    case 27: return new qDataItem(static_cast<int32_t>(type), id);
    case 24: return new qNode(static_cast<const sNodeInfo*>(record));
    case 25:
    case 26: return new qItem(static_cast<int32_t>(type), id);
    case 32: return new qIcons();
    case 33: return new qTreeRoot(PostedText(record));
    case 37: return new qUserForm(static_cast<const sUserForm*>(record));
    case 38: return new qItemsFirstPage(id);
    case 39: return new qItemsNextPage(id);
    case 40: return new qItemsPrevPage(id);
    case 41: return new qHierarchy(id);
    case 42: return new qUserFormDeffered(static_cast<const sUserForm*>(record));
    case 43: return new qSetTimeout(record);
    case 44: return new qBackgroundIndexing(record);
    case 45: return new qItemsLastPage(id);
    case 47: return new qNodes(static_cast<const sNodesInfo*>(record));
    case 48: return new qRequestParams(static_cast<const sParamsList*>(record));
    case 64: return new qProgress(static_cast<const sProgress*>(record));
    case 65: return new qCorruption(static_cast<const sCorrupt*>(record));
    case 66: return new qNotify(static_cast<const sNotify*>(record));
    case 67: return new qNodesReaded(id);
    case 68: return new qItemsReaded(id);
    case 70: return new qBubleClick();
    case 71: return new qItemsPageReaded(static_cast<const sItemPage*>(record));
    case 72: return new qParseCompleate();
    case 73: return new qShortStatus(static_cast<const sProgress*>(record));
    case 74: return new qSilentNdr();
    case 75: return new qNodataToRecover(PostedText(record));
    case 76: return new qNdrWithForm(PostedText(record));
    case 77: return new qNdrForm(PostedText(record));
    case 78: return new qSilentNoDataToRecover(PostedText(record));
    case 80: return new qProgressEx(static_cast<const sProgressEx*>(record));
    case 139: return new qFormAnswer(static_cast<const sUserForm*>(record));
    default: return UnknownTypeNotice(type);
  }
}

int32_t StandardFactory::CreateList(uint32_t, const void*, std::vector<xBaseQuery*>& list) {
  list.clear();
  return 0;
}

xBaseQuery* StandardFactory::UnknownTypeNotice(uint32_t type) {
  const sNotify notice(WFormat(u"Query with type %x not found", type), 3, 2);
  return new qNotify(&notice);
}

}  // namespace salvor
