// The record classes and the hosts' C header (salvor/records.h) describe the same
// objects: a host builds a record the plug-in copies, and reads the plug-in's records in
// place. The build fails the moment a member of either drifts. Where a second table of
// operations sits is checked by the records' unit tests (a base's offset is not a
// constant expression).
#include <cstddef>

#include "records/s_cancel.h"
#include "records/s_control.h"
#include "records/s_corrupt.h"
#include "records/s_data.h"
#include "records/s_data_info.h"
#include "records/s_field.h"
#include "records/s_field_table.h"
#include "records/s_file_info.h"
#include "records/s_init.h"
#include "records/s_item_info.h"
#include "records/s_item_page.h"
#include "records/s_node_info.h"
#include "records/s_nodes_info.h"
#include "records/s_notify.h"
#include "records/s_obj_id.h"
#include "records/s_object_info.h"
#include "records/s_params_list.h"
#include "records/s_produc_feature.h"
#include "records/s_progress.h"
#include "records/s_progress_ex.h"
#include "records/s_recover.h"
#include "records/s_report_row.h"
#include "records/s_simple_field.h"
#include "records/s_table.h"
#include "records/s_table_ex.h"
#include "records/s_user_form.h"
#include "salvor/records.h"

// The record classes have tables of operations, so offsetof is only conditionally
// supported for them; GCC gives the plain layout, which is what is compared.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace salvor {
namespace {

#define SAME_SIZE(Class, CStruct) static_assert(sizeof(Class) == sizeof(CStruct), "sizeof " #Class)
#define SAME_AT(Class, member, CStruct, cmember) \
  static_assert(offsetof(Class, member) == offsetof(CStruct, cmember), #Class "::" #member)

// SAME_LAYOUT(Class, member...): Class and salvor_Class are of one size and hold each
// member named at one offset. The members are walked by rescanning the expansion, each
// step naming the next, until __VA_OPT__ finds none left; LAYOUT_RESCAN gives far more
// steps than a record has members.
#define SAME_LAYOUT(Class, ...) \
  SAME_SIZE(Class, salvor_##Class) __VA_OPT__(; LAYOUT_RESCAN(SAME_MEMBERS(Class, __VA_ARGS__)))
#define SAME_MEMBERS(Class, member, ...) \
  SAME_AT(Class, member, salvor_##Class, member) __VA_OPT__(; SAME_MEMBERS_AGAIN LAYOUT_PARENS(Class, __VA_ARGS__))
#define SAME_MEMBERS_AGAIN() SAME_MEMBERS
#define LAYOUT_PARENS ()
#define LAYOUT_RESCAN(...) LAYOUT_RESCAN3(LAYOUT_RESCAN3(LAYOUT_RESCAN3(__VA_ARGS__)))
#define LAYOUT_RESCAN3(...) LAYOUT_RESCAN1(LAYOUT_RESCAN1(LAYOUT_RESCAN1(__VA_ARGS__)))
#define LAYOUT_RESCAN1(...) __VA_ARGS__

// Byte buffers and growable arrays: pointer, then 32-bit length or count and capacity.
SAME_SIZE(ByteBuffer, salvor_bytes);
SAME_SIZE(RecordArray<int32_t>, salvor_int32_array);
SAME_SIZE(RecordArray<sObjID>, salvor_objid_array);
SAME_SIZE(RecordArray<sSimpleField>, salvor_simple_field_array);
static_assert(sizeof(std::pair<WString, WString>) == sizeof(salvor_string_pair));
static_assert(sizeof(WStringData) == sizeof(salvor_string_header));
static_assert(offsetof(WStringData, refs) == offsetof(salvor_string_header, refs));

// The record objects.
SAME_LAYOUT(sBaseID, id, root_id, sub_id, type);
SAME_LAYOUT(sObjID, parent);
SAME_LAYOUT(sObjectInfo, type_view, data_state, alias);
SAME_LAYOUT(sNodeInfo, info, name, type, icon_id, list_mode, count_type);
SAME_LAYOUT(sNodesInfo, nodes);
SAME_LAYOUT(sSimpleField, value, text, flags, date, size, kinds);
SAME_LAYOUT(sField, name);
SAME_LAYOUT(sItemInfo, info, fields, text);
SAME_LAYOUT(sItemPage, folder, values, number);
SAME_LAYOUT(sFieldTable, header, rows);
SAME_LAYOUT(sTableEx, mark, selection);
SAME_LAYOUT(sTable, header, rows);
SAME_LAYOUT(sReportRow, text, value);
SAME_LAYOUT(sParamsList, pairs);
SAME_LAYOUT(sFileInfo, kind, name, length, data, flag);
SAME_LAYOUT(sData, file, files, table, m_type);
SAME_LAYOUT(sDataInfo, views, info);
SAME_LAYOUT(sInit, data, fname, inContainer, openExisting, passValue, silentMode, lastFlag);
SAME_LAYOUT(sProgress, action, percent, type, k);
SAME_LAYOUT(sProgressEx, action, percent, type, k, readAverage, rows);
SAME_LAYOUT(sNotify, description, code, type);
SAME_LAYOUT(sCorrupt, caption, short_text, msg, percent, show);
SAME_LAYOUT(sCancel, stopRecover, stopParse);
SAME_LAYOUT(sControl, table, text, option, type, cmd, cmdGUI, defaultButton);
SAME_LAYOUT(sUserForm, idDialog, auxValue, controls, stringParam, numParam);
SAME_LAYOUT(sRecover, fname, objects, data);
SAME_LAYOUT(sProducFeature, flags);

// The plain structures.
SAME_LAYOUT(mBaseID);
SAME_LAYOUT(mObjID);
SAME_LAYOUT(mObjectInfo);
SAME_LAYOUT(mNodeInfo, count_type);
SAME_LAYOUT(mNodesInfo);
SAME_LAYOUT(mItemInfo, text);
SAME_LAYOUT(mItemPage, number);
SAME_LAYOUT(mData, m_type);
SAME_LAYOUT(mDataInfo, info);
SAME_LAYOUT(mSimpleField);
SAME_LAYOUT(mField);
SAME_LAYOUT(mFieldTable, rowCount, rowLengths);
SAME_LAYOUT(mTableEx);
SAME_LAYOUT(mTable, rowLengths, rowCount);
SAME_LAYOUT(mReportRow);
SAME_LAYOUT(mParamsList);
SAME_LAYOUT(mInit, fname, lastFlag);
SAME_LAYOUT(mProgress);
SAME_LAYOUT(mProgressEx, rows, readAverage);
SAME_LAYOUT(mNotify);
SAME_LAYOUT(mControl, defaultButton);
SAME_LAYOUT(mUserForm, numParam);
SAME_LAYOUT(mCancel);
SAME_LAYOUT(mCorrupt, show);
SAME_LAYOUT(mRecover, data, length);
SAME_LAYOUT(mFileInfo, data, flag);
SAME_LAYOUT(mProducFeature);

}  // namespace
}  // namespace salvor
