/*
 * Decodes the record part of a query into a std::any, choosing the reader by the query's type
 * field. Each reader takes the raw object and knows at which offset its record starts and what
 * follows it. InstallRecordDecoders sets the same entry point for each type in the map, and
 * PluginHost calls it while the query object is still valid. An empty any means that the type has
 * no reader or that decoding failed.
 */
#include "kit/query_records.h"

#include <cstring>
#include <map>

#include "abi/query_types.h"
#include "kit/query_snapshot.h"
#include "kit/record_decoding.h"

namespace salvor::kit {

namespace {

const char* At(const void* query, std::size_t offset) { return static_cast<const char*>(query) + offset; }

// Copying the bytes avoids reading through a pointer of the wrong type or alignment; T must be
// trivially copyable.
template <typename T>
T ValueAt(const void* query, std::size_t offset) {
  T value;
  std::memcpy(&value, At(query, offset), sizeof value);
  return value;
}

// The any holds the decoded value itself, not the optional around it, so a caller casts to the
// plain record type.
template <typename M>
std::any RecordAt(const void* query, std::size_t offset) {
  if (auto value = DecodeRecord<M>(At(query, offset))) return *value;
  return {};
}

std::any ObjIDAt(const void* query) {
  if (auto id = DecodeObjIDRecord(At(query, kRecordOffset))) return *id;
  return {};
}

// The object holds a pointer with the count right behind it. The values are copied out, so the
// answer outlives the query; a null pointer or a count of zero or less gives an empty list, which
// is still a valid answer.
IconsAnswer Icons(const void* query) {
  const auto* array = ValueAt<const uint32_t*>(query, kRecordOffset);
  const auto count = ValueAt<int32_t>(query, kRecordOffset + sizeof(void*));
  IconsAnswer answer;
  if (array != nullptr && count > 0) answer.icons.assign(array, array + count);
  return answer;
}

using RecordReader = std::any (*)(const void* query);

std::any InitRecord(const void* q) { return RecordAt<mInit>(q, kRecordOffset); }
std::any FilterValue(const void* q) { return ValueAt<uint64_t>(q, kRecordOffset); }
// The count sits directly behind the identifier. Without a readable identifier the whole answer is
// empty, not a count alone.
std::any CountRecord(const void* q) {
  auto id = DecodeObjIDRecord(At(q, kRecordOffset));
  if (!id) return {};
  return CountAnswer{*id, ValueAt<int32_t>(q, kAfterObjIDOffset)};
}
std::any RecoverRecord(const void* q) { return RecordAt<mRecover>(q, kRecordOffset); }
// Both halves must decode, since data without its identifier could not be matched to an object.
std::any DataRecord(const void* q) {
  auto id = DecodeObjIDRecord(At(q, kRecordOffset));
  auto data = DecodeRecord<mDataInfo>(At(q, kAfterObjIDOffset));
  if (!id || !data) return {};
  return DataAnswer{*id, *data};
}
std::any NodeRecord(const void* q) { return RecordAt<mNodeInfo>(q, kRecordOffset); }
std::any ItemRecord(const void* q) { return RecordAt<mItemInfo>(q, kRecordOffset); }
std::any IconsRecord(const void* q) { return Icons(q); }
// The text pointer comes first and the node follows at its own offset; only a failing node makes
// the answer empty.
std::any TreeRootRecord(const void* q) {
  auto node = DecodeRecord<mNodeInfo>(At(q, kTreeRootNodeOffset));
  if (!node) return {};
  return TreeRootAnswer{ReadSharedString(ValueAt<const char16_t*>(q, kRecordOffset)), *node};
}
std::any FormRecord(const void* q) { return RecordAt<mUserForm>(q, kRecordOffset); }
// The any holds exactly uint32_t here, uint8_t for ByteValue and uint64_t for FilterValue. A cast
// to another integer type, such as int, fails.
std::any TimeoutValue(const void* q) { return ValueAt<uint32_t>(q, kRecordOffset); }
std::any ByteValue(const void* q) { return ValueAt<uint8_t>(q, kRecordOffset); }
std::any NodesRecord(const void* q) { return RecordAt<mNodesInfo>(q, kRecordOffset); }
std::any ParamsRecord(const void* q) { return RecordAt<mParamsList>(q, kRecordOffset); }
// Progress and notice records start at kGenerateRecordOffset, unlike most others, which start at
// kRecordOffset.
std::any ProgressRecord(const void* q) { return RecordAt<mProgress>(q, kGenerateRecordOffset); }
std::any CorruptRecord(const void* q) { return RecordAt<mCorrupt>(q, kRecordOffset); }
std::any CancelRecord(const void* q) { return RecordAt<mCancel>(q, kRecordOffset); }
std::any NoticeRecord(const void* q) {
  auto notice = DecodeRecord<mNotify>(At(q, kGenerateRecordOffset));
  if (!notice) return {};
  // The type alone does not tell whether a message pointer follows the notice, so the query's name
  // decides. For other names that offset is not read and the message stays as decoded.
  const std::u16string name = ReadSharedString(static_cast<const abi::QueryView*>(q)->name);
  if (name == u"qNodataToRecover" || name == u"qNdrWithWorm")
    notice->message = ReadSharedString(ValueAt<const char16_t*>(q, kNoticeMessageOffset));
  return *notice;
}
std::any PageRecord(const void* q) { return RecordAt<mItemPage>(q, kRecordOffset); }
std::any ProgressExRecord(const void* q) { return RecordAt<mProgressEx>(q, kGenerateRecordOffset); }

// By the `type` field the host sees (the posted type may differ, e.g. 78 arrives as 73).
const std::map<int32_t, RecordReader>& Readers() {
  using namespace query_type;
  // Built once on first use, which C++ makes thread-safe, and only read afterwards, so callbacks
  // on several threads can share it. A new type needs just a line here to be decoded and
  // installed.
  static const std::map<int32_t, RecordReader> readers = {
      {kInit, InitRecord},
      {kReinit, InitRecord},
      {kCancel, CancelRecord},
      {kCancelInternal, CancelRecord},
      {kFilter, FilterValue},
      {kSubLayer, ObjIDAt},
      {kSubCnt, CountRecord},
      {kRecover, RecoverRecord},
      {kItems, ObjIDAt},
      {kItemsCnt, CountRecord},
      {kDataNode, DataRecord},
      {kDataItem, DataRecord},
      {kNode, NodeRecord},
      {kItem, ItemRecord},
      {kItemUntagged, ItemRecord},
      {kDataItemGeneric, DataRecord},
      {kIcons, IconsRecord},
      {kTreeRoot, TreeRootRecord},
      {kUserForm, FormRecord},
      {kItemsFirstPage, ObjIDAt},
      {kItemsNextPage, ObjIDAt},
      {kItemsPrevPage, ObjIDAt},
      {kHierarchy, ObjIDAt},
      {kUserFormDeffered, FormRecord},
      {kSetTimeout, TimeoutValue},
      {kBackgroundIndexing, ByteValue},
      {kItemsLastPage, ObjIDAt},
      {kNodes, NodesRecord},
      {kRequestParams, ParamsRecord},
      {kProgress, ProgressRecord},
      {kCorruption, CorruptRecord},
      {kNotify, NoticeRecord},
      {kNodesReaded, ObjIDAt},
      {kItemsReaded, ObjIDAt},
      {kItemsPageReaded, PageRecord},
      {kShortStatus, ProgressRecord},
      {kProgressEx, ProgressExRecord},
      {kOpenDisc, FormRecord},
  };
  return readers;
}

}  // namespace

std::any DecodeQueryRecord(const void* query) {
  const auto& readers = Readers();
  const auto it = readers.find(static_cast<const abi::QueryView*>(query)->type);
  return it == readers.end() ? std::any() : it->second(query);
}

// The types come out in ascending order, as the map sorts its keys.
std::vector<int32_t> DecodedQueryTypes() {
  std::vector<int32_t> types;
  for (const auto& [type, reader] : Readers()) types.push_back(type);
  return types;
}

// Replaces decoders set earlier for these types, so a host's own decoder must be set after this
// call. Queries received before it are not decoded later, so it belongs before Register.
void InstallRecordDecoders(PluginHost& host) {
  for (int32_t type : DecodedQueryTypes()) host.SetDecoder(type, DecodeQueryRecord);
}

}  // namespace salvor::kit
