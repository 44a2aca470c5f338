// Where each query type carries its record and answer fields (offsets from the query's
// start), and decoders that read them into kit values for QuerySnapshot::record.
//
//   kit::InstallRecordDecoders(host);
//   auto node = host.WaitForType(query_type::kNode, 5000);
//   const auto& info = std::any_cast<const kit::NodeInfo&>(node->record);
#pragma once
#include <cstddef>
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "abi/query_layout.h"
#include "abi/record_objects.h"
#include "kit/decoded_records.h"
#include "kit/plugin_host.h"

namespace salvor::kit {

// Records follow the base part; for the follow-up-posting classes (progress, notices,
// the root layer) they follow generateType and generateRecord.
inline constexpr std::size_t kRecordOffset = abi::kSubclassDataOffset;
inline constexpr std::size_t kGenerateRecordOffset = abi::kGenerateSubclassDataOffset;
// The nothing-to-recover notices' message follows their notice record.
inline constexpr std::size_t kNoticeMessageOffset = kGenerateRecordOffset + abi::kNotifyRecordBytes;
// Answers that follow a request identifier (counts, preview data).
inline constexpr std::size_t kAfterObjIDOffset = kRecordOffset + abi::kObjIDRecordBytes;
// The tree-root answer follows the posted path (one string pointer), 8-byte aligned.
inline constexpr std::size_t kTreeRootNodeOffset = (kRecordOffset + sizeof(void*) + 7) / 8 * 8;

// A count request (18, 21) as answered.
struct CountAnswer {
  ObjID request;
  int32_t count = 0;
};

// A properties or preview request (22, 23, 27) as answered.
struct DataAnswer {
  ObjID request;
  DataInfo answer;
};

// The tree root (33): the posted path and the node that names it.
struct TreeRootAnswer {
  std::u16string path;
  NodeInfo node;
};

// The icon list (32).
struct IconsAnswer {
  std::vector<uint32_t> icons;
};

// The record a query carries by its `type` field; an empty any for types without one.
std::any DecodeQueryRecord(const void* query);

// Registers DecodeQueryRecord for every type that carries a record the kit can read.
void InstallRecordDecoders(PluginHost& host);

// The types InstallRecordDecoders covers.
std::vector<int32_t> DecodedQueryTypes();

}  // namespace salvor::kit
