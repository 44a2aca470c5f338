/*
 * Turns the plain structures a record marshals into kit values with their own copies of texts,
 * bytes and arrays. The overloads nest: a structure's Decode calls those of its parts, down to
 * Text, Bytes and Count, which settle null pointers and counts below 1. Because everything is
 * copied, DecodeRecord can hand the plain structure back as soon as Decode returns.
 */
#include "kit/record_decoding.h"

#include "abi/record_objects.h"
#include "platform/bstr.h"

namespace salvor::kit {

namespace {

// SysStringLen reads the stored length, so embedded nulls stay in the text.
std::u16string Text(BSTR b) { return b == nullptr ? std::u16string() : std::u16string(b, SysStringLen(b)); }

// A negative count is caught before the cast, which would turn it into a huge size.
size_t Count(const void* array, int32_t count) {
  return (array == nullptr || count <= 0) ? 0 : static_cast<size_t>(count);
}

// The element type follows from the overload for T: an array of mNodeInfo gives a vector of
// NodeInfo.
template <typename T>
auto DecodeArray(const T* array, int32_t count) {
  std::vector<decltype(Decode(*array))> out;
  const size_t n = Count(array, count);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(Decode(array[i]));
  return out;
}

std::vector<std::u16string> Texts(const BSTR* array, int32_t count) {
  std::vector<std::u16string> out;
  for (size_t i = 0, n = Count(array, count); i < n; ++i) out.push_back(Text(array[i]));
  return out;
}

std::vector<uint8_t> Bytes(const uint8_t* data, int64_t length) {
  if (data == nullptr || length <= 0) return {};
  return std::vector<uint8_t>(data, data + length);
}

}  // namespace

// Values returned in braces, here and below, are filled by position. The order must follow the
// members of the kit type; two swapped numbers of one type would still compile.
BaseID Decode(const mBaseID& plain) { return {plain.id, plain.root_id, plain.sub_id, plain.type}; }

ObjID Decode(const mObjID& plain) { return {Decode(plain.own), Decode(plain.parent)}; }

ObjectInfo Decode(const mObjectInfo& plain) {
  return {{Decode(plain.own), Decode(plain.parent)}, plain.type_view, plain.data_state, Text(plain.alias)};
}

NodeInfo Decode(const mNodeInfo& plain) {
  return {Decode(plain.info), Text(plain.name), plain.type, plain.icon_id, plain.list_mode, plain.count_type};
}

std::vector<NodeInfo> Decode(const mNodesInfo& plain) { return DecodeArray(plain.nodes, plain.count); }

Field Decode(const mSimpleField& plain) {
  Field f;
  f.value = plain.value;
  f.text = Text(plain.text);
  f.flags = plain.flags;
  // The high half is widened before the shift, or its bits would be lost: high 1 and low 2 give
  // 0x100000002.
  f.date = (uint64_t{plain.dateHigh} << 32) | plain.dateLow;
  f.size = plain.size;
  // With no kinds the whole step is skipped, so no arithmetic is done on a null array.
  if (const size_t n = Count(plain.kinds, plain.kindsCount)) f.kinds.assign(plain.kinds, plain.kinds + n);
  return f;
}

Field Decode(const mField& plain) {
  Field f = Decode(plain.simple);
  f.name = Text(plain.name);
  return f;
}

ItemInfo Decode(const mItemInfo& plain) {
  return {Decode(plain.info), DecodeArray(plain.fields, plain.fieldsCount), Text(plain.text)};
}

ItemPage Decode(const mItemPage& plain) {
  ItemPage page;
  page.folder = Decode(plain.folder);
  for (int i = 0; i < 3; ++i) page.values[i] = plain.values[i];
  page.number = plain.number;
  return page;
}

// `length` is passed on whole, while the copy takes only its low 32 bits.
FileInfo Decode(const mFileInfo& plain) {
  // The buffer holds the low word of `length` bytes.
  return {plain.kind, Text(plain.name), plain.length, Bytes(plain.data, static_cast<uint32_t>(plain.length)),
          plain.flag};
}

Table Decode(const mTable& plain) {
  Table t;
  t.header = Texts(plain.header, plain.headerCount);
  // A row with a null array, or a table with no `rowLengths`, still adds an empty row, so row
  // indexes keep their meaning.
  for (size_t r = 0, n = Count(plain.rows, plain.rowCount); r < n; ++r)
    t.rows.push_back(Texts(plain.rows[r], plain.rowLengths ? plain.rowLengths[r] : 0));
  return t;
}

Data Decode(const mData& plain) {
  return {Decode(plain.file), DecodeArray(plain.files, plain.filesCount), Decode(plain.table), plain.m_type};
}

DataInfo Decode(const mDataInfo& plain) { return {DecodeArray(plain.views, plain.viewsCount), Decode(plain.info)}; }

TableEx Decode(const mFieldTable& plain) {
  TableEx t;
  t.header = Texts(plain.header, plain.headerCount);
  for (size_t r = 0, n = Count(plain.rows, plain.rowCount); r < n; ++r)
    t.rows.push_back(DecodeArray(plain.rows[r], plain.rowLengths ? plain.rowLengths[r] : 0));
  return t;
}

TableEx Decode(const mTableEx& plain) {
  // The inner field table already decodes to a TableEx; only the mark and selection are added to
  // it.
  TableEx t = Decode(plain.table);
  t.mark = plain.mark;
  t.selection = plain.selection;
  return t;
}

Control Decode(const mControl& plain) {
  return {Decode(plain.table), Text(plain.text), plain.option, plain.type, plain.cmd, plain.cmdGUI,
          plain.defaultButton};
}

UserForm Decode(const mUserForm& plain) {
  return {plain.idDialog, plain.auxValue, DecodeArray(plain.controls, plain.controlsCount), Text(plain.stringParam),
          plain.numParam};
}

Init Decode(const mInit& plain) {
  return {Bytes(plain.data, plain.length), Text(plain.fname), plain.inContainer, plain.openExisting,
          plain.passValue,                 plain.silentMode,  plain.lastFlag};
}

Progress Decode(const mProgress& plain) { return {Text(plain.action), plain.percent, plain.type, plain.k}; }

ReportRow Decode(const mReportRow& plain) { return {Text(plain.text), plain.value}; }

ProgressEx Decode(const mProgressEx& plain) {
  // The inner braces fill the Progress part with the same four values as the mProgress overload.
  return {{Text(plain.action), plain.percent, plain.type, plain.k},
          plain.readAverage,
          DecodeArray(plain.rows, plain.rowCount)};
}

Corrupt Decode(const mCorrupt& plain) {
  return {Text(plain.caption), Text(plain.short_text), Text(plain.msg), plain.percent, plain.show};
}

Recover Decode(const mRecover& plain) {
  return {Text(plain.fname), DecodeArray(plain.objects, plain.objectsCount), Bytes(plain.data, plain.length)};
}

ParamsList Decode(const mParamsList& plain) {
  ParamsList list;
  const size_t n = Count(plain.strings, plain.count);
  // Strings come as neighbours that form a pair. With 5 strings the pairs are 0 with 1 and 2 with
  // 3; the last one has no partner and is dropped.
  for (size_t i = 0; i + 1 < n; i += 2) list.pairs.emplace_back(Text(plain.strings[i]), Text(plain.strings[i + 1]));
  return list;
}

ProducFeature Decode(const mProducFeature& plain) {
  ProducFeature f;
  for (int i = 0; i < 8; ++i) f.flags[i] = plain.flags[i];
  return f;
}

// The last member of Notify has no source in the plain structure and starts empty.
Notify Decode(const mNotify& plain) { return {Text(plain.description), plain.code, plain.type, {}}; }

Cancel Decode(const mCancel& plain) { return {plain.stopRecover, plain.stopParse}; }

// `record` is the start of the whole record. The offset moves to its second table, whose Marshal
// gives an mObjID with both `own` and `parent`; passing an address already moved would shift it
// twice.
std::optional<ObjID> DecodeObjIDRecord(const void* record) {
  return DecodeRecord<mObjID>(static_cast<const char*>(record) + abi::kObjIDSecondTableOffset);
}

}  // namespace salvor::kit
