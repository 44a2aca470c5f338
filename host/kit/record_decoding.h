// Decodes a record object that the host holds only by address: calls slot 0 (Marshal) of
// its table, copies the plain structure into a kit value, and hands the structure back
// through slot 1 (FreeMarshaled). Nothing of the plug-in's record classes is needed.
#pragma once
#include <optional>

#include "abi/m_cancel.h"
#include "abi/m_control.h"
#include "abi/m_corrupt.h"
#include "abi/m_data.h"
#include "abi/m_field.h"
#include "abi/m_file_info.h"
#include "abi/m_init.h"
#include "abi/m_item_info.h"
#include "abi/m_item_page.h"
#include "abi/m_node_info.h"
#include "abi/m_notify.h"
#include "abi/m_obj_id.h"
#include "abi/m_params_list.h"
#include "abi/m_produc_feature.h"
#include "abi/m_progress.h"
#include "abi/m_recover.h"
#include "abi/m_report_row.h"
#include "abi/m_table.h"
#include "abi/m_user_form.h"
#include "abi/record_calls.h"
#include "kit/decoded_records.h"

namespace salvor::kit {

// Plain structures to kit values. Counts below 0 and null arrays read as empty.
BaseID Decode(const mBaseID& plain);
ObjID Decode(const mObjID& plain);
ObjectInfo Decode(const mObjectInfo& plain);
NodeInfo Decode(const mNodeInfo& plain);
std::vector<NodeInfo> Decode(const mNodesInfo& plain);
Field Decode(const mSimpleField& plain);
Field Decode(const mField& plain);
ItemInfo Decode(const mItemInfo& plain);
ItemPage Decode(const mItemPage& plain);
FileInfo Decode(const mFileInfo& plain);
Table Decode(const mTable& plain);
Data Decode(const mData& plain);
DataInfo Decode(const mDataInfo& plain);
TableEx Decode(const mFieldTable& plain);
TableEx Decode(const mTableEx& plain);
Control Decode(const mControl& plain);
UserForm Decode(const mUserForm& plain);
Init Decode(const mInit& plain);
Progress Decode(const mProgress& plain);
ReportRow Decode(const mReportRow& plain);
ProgressEx Decode(const mProgressEx& plain);
Corrupt Decode(const mCorrupt& plain);
Recover Decode(const mRecover& plain);
ParamsList Decode(const mParamsList& plain);
ProducFeature Decode(const mProducFeature& plain);
Notify Decode(const mNotify& plain);
Cancel Decode(const mCancel& plain);

// The record at `record` marshalled through slot 0 as M; nullopt when Marshal fails.
template <typename M>
auto DecodeRecord(const void* record) -> std::optional<decltype(Decode(std::declval<const M&>()))> {
  void* self = const_cast<void*>(record);  // Marshal changes only what the flags clear
  M* plain = nullptr;
  if (!abi::CallMarshal<M>(self, &plain) || plain == nullptr) return std::nullopt;
  struct HandBack {
    void* self;
    M* plain;
    ~HandBack() { abi::CallFreeMarshaled<M>(self, plain); }
  } handBack{self, plain};
  return Decode(*plain);
}

// An identifier record with its parent, through its second table.
std::optional<ObjID> DecodeObjIDRecord(const void* record);

}  // namespace salvor::kit
