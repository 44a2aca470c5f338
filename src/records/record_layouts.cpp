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

// Byte buffers and growable arrays: pointer, then 32-bit length or count and capacity.
SAME_SIZE(ByteBuffer, salvor_bytes);
SAME_SIZE(RecordArray<int32_t>, salvor_int32_array);
SAME_SIZE(RecordArray<sObjID>, salvor_objid_array);
static_assert(sizeof(std::pair<WString, WString>) == sizeof(salvor_string_pair));
static_assert(sizeof(WStringData) == sizeof(salvor_string_header));
static_assert(offsetof(WStringData, refs) == offsetof(salvor_string_header, refs));

SAME_SIZE(sBaseID, salvor_sBaseID);
SAME_AT(sBaseID, id, salvor_sBaseID, id);
SAME_AT(sBaseID, root_id, salvor_sBaseID, root_id);
SAME_AT(sBaseID, sub_id, salvor_sBaseID, sub_id);
SAME_AT(sBaseID, type, salvor_sBaseID, type);

SAME_SIZE(sObjID, salvor_sObjID);
SAME_AT(sObjID, parent, salvor_sObjID, parent);

SAME_SIZE(sObjectInfo, salvor_sObjectInfo);
SAME_AT(sObjectInfo, type_view, salvor_sObjectInfo, type_view);
SAME_AT(sObjectInfo, data_state, salvor_sObjectInfo, data_state);
SAME_AT(sObjectInfo, alias, salvor_sObjectInfo, alias);

SAME_SIZE(sNodeInfo, salvor_sNodeInfo);
SAME_AT(sNodeInfo, info, salvor_sNodeInfo, info);
SAME_AT(sNodeInfo, name, salvor_sNodeInfo, name);
SAME_AT(sNodeInfo, type, salvor_sNodeInfo, type);
SAME_AT(sNodeInfo, icon_id, salvor_sNodeInfo, icon_id);
SAME_AT(sNodeInfo, list_mode, salvor_sNodeInfo, list_mode);
SAME_AT(sNodeInfo, count_type, salvor_sNodeInfo, count_type);

SAME_SIZE(sNodesInfo, salvor_sNodesInfo);
SAME_AT(sNodesInfo, nodes, salvor_sNodesInfo, nodes);

SAME_SIZE(sSimpleField, salvor_sSimpleField);
SAME_AT(sSimpleField, value, salvor_sSimpleField, value);
SAME_AT(sSimpleField, text, salvor_sSimpleField, text);
SAME_AT(sSimpleField, flags, salvor_sSimpleField, flags);
SAME_AT(sSimpleField, date, salvor_sSimpleField, date);
SAME_AT(sSimpleField, size, salvor_sSimpleField, size);
SAME_AT(sSimpleField, kinds, salvor_sSimpleField, kinds);

SAME_SIZE(sField, salvor_sField);
SAME_AT(sField, name, salvor_sField, name);

SAME_SIZE(sItemInfo, salvor_sItemInfo);
SAME_AT(sItemInfo, info, salvor_sItemInfo, info);
SAME_AT(sItemInfo, fields, salvor_sItemInfo, fields);
SAME_AT(sItemInfo, text, salvor_sItemInfo, text);

SAME_SIZE(sItemPage, salvor_sItemPage);
SAME_AT(sItemPage, folder, salvor_sItemPage, folder);
SAME_AT(sItemPage, values, salvor_sItemPage, values);
SAME_AT(sItemPage, number, salvor_sItemPage, number);

SAME_SIZE(sFieldTable, salvor_sFieldTable);
SAME_AT(sFieldTable, header, salvor_sFieldTable, header);
SAME_AT(sFieldTable, rows, salvor_sFieldTable, rows);
SAME_SIZE(RecordArray<sSimpleField>, salvor_simple_field_array);

SAME_SIZE(sTableEx, salvor_sTableEx);
SAME_AT(sTableEx, mark, salvor_sTableEx, mark);
SAME_AT(sTableEx, selection, salvor_sTableEx, selection);

SAME_SIZE(sTable, salvor_sTable);
SAME_AT(sTable, header, salvor_sTable, header);
SAME_AT(sTable, rows, salvor_sTable, rows);

SAME_SIZE(sReportRow, salvor_sReportRow);
SAME_AT(sReportRow, text, salvor_sReportRow, text);
SAME_AT(sReportRow, value, salvor_sReportRow, value);

SAME_SIZE(sParamsList, salvor_sParamsList);
SAME_AT(sParamsList, pairs, salvor_sParamsList, pairs);

SAME_SIZE(sFileInfo, salvor_sFileInfo);
SAME_AT(sFileInfo, kind, salvor_sFileInfo, kind);
SAME_AT(sFileInfo, name, salvor_sFileInfo, name);
SAME_AT(sFileInfo, length, salvor_sFileInfo, length);
SAME_AT(sFileInfo, data, salvor_sFileInfo, data);
SAME_AT(sFileInfo, flag, salvor_sFileInfo, flag);

SAME_SIZE(sData, salvor_sData);
SAME_AT(sData, file, salvor_sData, file);
SAME_AT(sData, files, salvor_sData, files);
SAME_AT(sData, table, salvor_sData, table);
SAME_AT(sData, m_type, salvor_sData, m_type);

SAME_SIZE(sDataInfo, salvor_sDataInfo);
SAME_AT(sDataInfo, views, salvor_sDataInfo, views);
SAME_AT(sDataInfo, info, salvor_sDataInfo, info);

SAME_SIZE(sInit, salvor_sInit);
SAME_AT(sInit, data, salvor_sInit, data);
SAME_AT(sInit, fname, salvor_sInit, fname);
SAME_AT(sInit, inContainer, salvor_sInit, inContainer);
SAME_AT(sInit, openExisting, salvor_sInit, openExisting);
SAME_AT(sInit, passValue, salvor_sInit, passValue);
SAME_AT(sInit, silentMode, salvor_sInit, silentMode);
SAME_AT(sInit, lastFlag, salvor_sInit, lastFlag);

SAME_SIZE(sProgress, salvor_sProgress);
SAME_AT(sProgress, action, salvor_sProgress, action);
SAME_AT(sProgress, percent, salvor_sProgress, percent);
SAME_AT(sProgress, type, salvor_sProgress, type);
SAME_AT(sProgress, k, salvor_sProgress, k);

SAME_SIZE(sProgressEx, salvor_sProgressEx);
SAME_AT(sProgressEx, action, salvor_sProgressEx, action);
SAME_AT(sProgressEx, percent, salvor_sProgressEx, percent);
SAME_AT(sProgressEx, type, salvor_sProgressEx, type);
SAME_AT(sProgressEx, k, salvor_sProgressEx, k);
SAME_AT(sProgressEx, readAverage, salvor_sProgressEx, readAverage);
SAME_AT(sProgressEx, rows, salvor_sProgressEx, rows);

SAME_SIZE(sNotify, salvor_sNotify);
SAME_AT(sNotify, description, salvor_sNotify, description);
SAME_AT(sNotify, code, salvor_sNotify, code);
SAME_AT(sNotify, type, salvor_sNotify, type);

SAME_SIZE(sCorrupt, salvor_sCorrupt);
SAME_AT(sCorrupt, caption, salvor_sCorrupt, caption);
SAME_AT(sCorrupt, short_text, salvor_sCorrupt, short_text);
SAME_AT(sCorrupt, msg, salvor_sCorrupt, msg);
SAME_AT(sCorrupt, percent, salvor_sCorrupt, percent);
SAME_AT(sCorrupt, show, salvor_sCorrupt, show);

SAME_SIZE(sCancel, salvor_sCancel);
SAME_AT(sCancel, stopRecover, salvor_sCancel, stopRecover);
SAME_AT(sCancel, stopParse, salvor_sCancel, stopParse);

SAME_SIZE(sControl, salvor_sControl);
SAME_AT(sControl, table, salvor_sControl, table);
SAME_AT(sControl, text, salvor_sControl, text);
SAME_AT(sControl, option, salvor_sControl, option);
SAME_AT(sControl, type, salvor_sControl, type);
SAME_AT(sControl, cmd, salvor_sControl, cmd);
SAME_AT(sControl, cmdGUI, salvor_sControl, cmdGUI);
SAME_AT(sControl, defaultButton, salvor_sControl, defaultButton);

SAME_SIZE(sUserForm, salvor_sUserForm);
SAME_AT(sUserForm, idDialog, salvor_sUserForm, idDialog);
SAME_AT(sUserForm, auxValue, salvor_sUserForm, auxValue);
SAME_AT(sUserForm, controls, salvor_sUserForm, controls);
SAME_AT(sUserForm, stringParam, salvor_sUserForm, stringParam);
SAME_AT(sUserForm, numParam, salvor_sUserForm, numParam);

SAME_SIZE(sRecover, salvor_sRecover);
SAME_AT(sRecover, fname, salvor_sRecover, fname);
SAME_AT(sRecover, objects, salvor_sRecover, objects);
SAME_AT(sRecover, data, salvor_sRecover, data);

SAME_SIZE(sProducFeature, salvor_sProducFeature);
SAME_AT(sProducFeature, flags, salvor_sProducFeature, flags);

// The plain structures.
#define SAME_PLAIN(M) static_assert(sizeof(M) == sizeof(salvor_##M), "sizeof " #M)
SAME_PLAIN(mBaseID);
SAME_PLAIN(mObjID);
SAME_PLAIN(mObjectInfo);
SAME_PLAIN(mNodeInfo);
SAME_PLAIN(mNodesInfo);
SAME_PLAIN(mItemInfo);
SAME_PLAIN(mItemPage);
SAME_PLAIN(mData);
SAME_PLAIN(mDataInfo);
SAME_PLAIN(mSimpleField);
SAME_PLAIN(mField);
SAME_PLAIN(mFieldTable);
SAME_PLAIN(mTableEx);
SAME_PLAIN(mTable);
SAME_PLAIN(mReportRow);
SAME_PLAIN(mParamsList);
SAME_PLAIN(mInit);
SAME_PLAIN(mProgress);
SAME_PLAIN(mProgressEx);
SAME_PLAIN(mNotify);
SAME_PLAIN(mControl);
SAME_PLAIN(mUserForm);
SAME_PLAIN(mCancel);
SAME_PLAIN(mCorrupt);
SAME_PLAIN(mRecover);
SAME_PLAIN(mFileInfo);
SAME_PLAIN(mProducFeature);
SAME_AT(mInit, fname, salvor_mInit, fname);
SAME_AT(mInit, lastFlag, salvor_mInit, lastFlag);
SAME_AT(mRecover, data, salvor_mRecover, data);
SAME_AT(mRecover, length, salvor_mRecover, length);
SAME_AT(mFileInfo, data, salvor_mFileInfo, data);
SAME_AT(mFileInfo, flag, salvor_mFileInfo, flag);
SAME_AT(mUserForm, numParam, salvor_mUserForm, numParam);
SAME_AT(mControl, defaultButton, salvor_mControl, defaultButton);
SAME_AT(mTable, rowLengths, salvor_mTable, rowLengths);
SAME_AT(mTable, rowCount, salvor_mTable, rowCount);
SAME_AT(mFieldTable, rowCount, salvor_mFieldTable, rowCount);
SAME_AT(mFieldTable, rowLengths, salvor_mFieldTable, rowLengths);
SAME_AT(mProgressEx, rows, salvor_mProgressEx, rows);
SAME_AT(mProgressEx, readAverage, salvor_mProgressEx, readAverage);
SAME_AT(mItemInfo, text, salvor_mItemInfo, text);
SAME_AT(mNodeInfo, count_type, salvor_mNodeInfo, count_type);
SAME_AT(mData, m_type, salvor_mData, m_type);
SAME_AT(mDataInfo, info, salvor_mDataInfo, info);
SAME_AT(mItemPage, number, salvor_mItemPage, number);
SAME_AT(mCorrupt, show, salvor_mCorrupt, show);

}  // namespace
}  // namespace salvor
