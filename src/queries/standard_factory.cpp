/*
 * Maps a type number to a newly allocated query and passes the posted record to its constructor.
 * The type alone decides how the record is read: as a structure, as text, as a bare number or not
 * at all. Types without a case become a notice, and no lists are produced.
 */
#include "queries/standard_factory.h"

#include "abi/query_types.h"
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

// The casts are unchecked, so a record posted under the wrong type would be read as a different
// structure.
xBaseQuery* StandardFactory::Create(uint32_t type, const void* record) {
  // Converted once for the cases that take an identifier. The cast reads nothing through the
  // pointer, so it does no harm when the record is null or of another kind.
  const auto* id = static_cast<const sObjID*>(record);
  using namespace query_type;
  switch (type) {
    case kInit: return new qInit(static_cast<const sInit*>(record));
    case kReinit: return new qReinit(static_cast<const sInit*>(record));
    case kCancel: return new qCancel(static_cast<const sCancel*>(record));
    case kCancelInternal: return new qCancelInternal(static_cast<const sCancel*>(record));
    case kFilter: return new qFilter(record);
    case kRootLayer: return new qRootLayer();
    case kSubLayer: return new qSubLayer(id);
    case kSubCnt: return new qSubCnt(id);
    case kRecover: return new qRecover(static_cast<const sRecover*>(record));
    case kItems: return new qItems(id);
    case kItemsCnt: return new qItemsCnt(id);
    case kDataNode: return new qDataNode(id);
    case kDataItem:
    case kDataItemGeneric: return new qDataItem(static_cast<int32_t>(type), id);
    case kNode: return new qNode(static_cast<const sNodeInfo*>(record));
    // Both types build the same class, and its constructor needs the number because only 25 is
    // tagged with the parent's id.
    case kItem:
    case kItemUntagged: return new qItem(static_cast<int32_t>(type), id);
    case kIcons: return new qIcons();
    // Where the record is a text, PostedText turns the pointer into the string that the
    // constructor takes.
    case kTreeRoot: return new qTreeRoot(PostedText(record));
    case kUserForm: return new qUserForm(static_cast<const sUserForm*>(record));
    case kItemsFirstPage: return new qItemsFirstPage(id);
    case kItemsNextPage: return new qItemsNextPage(id);
    case kItemsPrevPage: return new qItemsPrevPage(id);
    case kHierarchy: return new qHierarchy(id);
    case kUserFormDeffered: return new qUserFormDeffered(static_cast<const sUserForm*>(record));
    // Passed on uncast because it is not an address: a posted 4096 becomes a delay of 4096 ms.
    case kSetTimeout: return new qSetTimeout(record);
    case kBackgroundIndexing: return new qBackgroundIndexing(record);
    case kItemsLastPage: return new qItemsLastPage(id);
    case kNodes: return new qNodes(static_cast<const sNodesInfo*>(record));
    case kRequestParams: return new qRequestParams(static_cast<const sParamsList*>(record));
    case kProgress: return new qProgress(static_cast<const sProgress*>(record));
    case kCorruption: return new qCorruption(static_cast<const sCorrupt*>(record));
    case kNotify: return new qNotify(static_cast<const sNotify*>(record));
    case kNodesReaded: return new qNodesReaded(id);
    case kItemsReaded: return new qItemsReaded(id);
    case kBubleClick: return new qBubleClick();
    case kItemsPageReaded: return new qItemsPageReaded(static_cast<const sItemPage*>(record));
    // The constructor looks at the pending flag at this moment, so the same type can give an
    // answered notice or a generating one.
    case kParseCompleate: return new qParseCompleate();
    case kShortStatus: return new qShortStatus(static_cast<const sProgress*>(record));
    case kSilentNdr: return new qSilentNdr();
    case kNodataToRecover: return new qNodataToRecover(PostedText(record));
    case kNdrWithForm: return new qNdrWithForm(PostedText(record));
    case kNdrForm: return new qNdrForm(PostedText(record));
    // The object ends up with the short-status type rather than the posted one.
    case kSilentNoDataToRecover: return new qSilentNoDataToRecover(PostedText(record));
    case kProgressEx: return new qProgressEx(static_cast<const sProgressEx*>(record));
    case kOpenDisc: return new qFormAnswer(static_cast<const sUserForm*>(record));
    default: return UnknownTypeNotice(type);
  }
}

int32_t StandardFactory::CreateList(uint32_t, const void*, std::vector<xBaseQuery*>& list) {
  // Empties the caller's list without freeing the queries it pointed to.
  list.clear();
  return 0;
}

xBaseQuery* StandardFactory::UnknownTypeNotice(uint32_t type) {
  // The type is written in hexadecimal, so 200 would appear as c8.
  const sNotify notice(WFormat(u"Query with type %x not found", type), 3, 2);
  // The constructor copies the notice, so passing the address of a local is enough.
  return new qNotify(&notice);
}

}  // namespace salvor
