// The query classes and the hosts' C header (salvor/records.h) place the base fields,
// the records and the answers at the same offsets: a host reads them in place.
#include <cstddef>

#include "queries/cancel_query.h"
#include "queries/corruption_query.h"
#include "queries/count_queries.h"
#include "queries/data_queries.h"
#include "queries/filter_query.h"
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
#include "queries/set_timeout_query.h"
#include "queries/tree_root_query.h"
#include "queries/user_form_queries.h"
#include "salvor/records.h"

// Query classes have tables of operations; GCC gives the plain layout, which is compared.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace salvor {
namespace {

// Stops the build when a member and its C counterpart sit at different offsets; the message names
// the member, for example "qInit::record". Only offsets are compared, not the members' types or
// sizes.
#define SAME_AT(Class, member, CStruct, cmember) \
  static_assert(offsetof(Class, member) == offsetof(CStruct, cmember), #Class "::" #member)
// For base fields, which bear the same name on both sides: type becomes SAME_AT(xBaseQuery, type,
// salvor_query, type).
#define SAME_BASE_AT(member) SAME_AT(xBaseQuery, member, salvor_query, member)

// These fields are shared by all query classes, so a change to their order or size has to be made
// in the C header as well.
SAME_BASE_AT(hostWord);
SAME_BASE_AT(engine);
SAME_BASE_AT(extraText);
SAME_BASE_AT(name);
SAME_BASE_AT(color);
SAME_BASE_AT(stamp);
SAME_BASE_AT(id);
SAME_BASE_AT(priority);
SAME_BASE_AT(thread);
SAME_BASE_AT(urgent);
SAME_BASE_AT(alwaysZero);
SAME_BASE_AT(replaceSameType);
SAME_BASE_AT(oneAtATime);
SAME_BASE_AT(checkSupersede);
SAME_BASE_AT(type);
SAME_BASE_AT(flag);
SAME_BASE_AT(deliveries);
// Catches a field added at the end of one side alone, which the offset checks above would let
// through.
static_assert(sizeof(xBaseQuery) == sizeof(salvor_query));
// The two fields that describe the query to be generated belong to this intermediate class, so
// they are compared with a C struct of their own.
SAME_AT(xBaseGenerateQuery, generateType, salvor_generate_query, generateType);
SAME_AT(xBaseGenerateQuery, generateRecord, salvor_generate_query, generateRecord);

SAME_AT(qInit, record, salvor_init_query, record);
SAME_AT(qCancel, record, salvor_cancel_query, record);
SAME_AT(qFilter, filter, salvor_filter_query, filter);
SAME_AT(qSetTimeout, delay, salvor_timeout_query, delay);
// One check on the shared base covers the folder, paging and closing queries, which inherit the
// record from it.
SAME_AT(xObjIDQuery, record, salvor_objid_query, record);
SAME_AT(xCountQuery, count, salvor_count_query, count);
SAME_AT(xDataQuery, answer, salvor_data_query, answer);
SAME_AT(qItem, record, salvor_item_query, record);
SAME_AT(qNode, record, salvor_node_query, record);
SAME_AT(qNodes, record, salvor_nodes_query, record);
SAME_AT(qIcons, icons, salvor_icons_query, icons);
SAME_AT(qIcons, count, salvor_icons_query, count);
SAME_AT(qTreeRoot, path, salvor_tree_root_query, path);
SAME_AT(qTreeRoot, node, salvor_tree_root_query, node);
SAME_AT(qRecover, record, salvor_recover_query, record);
// The two counters are declared in the derived xRecoverQuery, yet the C struct holds them together
// with the record of qRecover.
SAME_AT(xRecoverQuery, foldersRecovered, salvor_recover_query, foldersRecovered);
SAME_AT(xRecoverQuery, filesRecovered, salvor_recover_query, filesRecovered);
SAME_AT(qHierarchy, text, salvor_hierarchy_query, text);
SAME_AT(qHierarchy, list, salvor_hierarchy_query, list);
// Both form classes share one C struct, so their records must stay at the same offset.
SAME_AT(qUserForm, record, salvor_user_form_query, record);
SAME_AT(qFormAnswer, record, salvor_user_form_query, record);
SAME_AT(qRequestParams, record, salvor_params_query, record);
SAME_AT(qCorruption, record, salvor_corruption_query, record);
SAME_AT(qItemsPageReaded, record, salvor_item_page_query, record);
SAME_AT(qProgress, record, salvor_progress_query, record);
SAME_AT(qProgressEx, record, salvor_progress_ex_query, record);
SAME_AT(qNotify, record, salvor_notify_query, record);
// The message follows the notice record, so a change in the size of sNotify moves it.
SAME_AT(xMessageNotice, message, salvor_message_notice_query, message);

}  // namespace
}  // namespace salvor
