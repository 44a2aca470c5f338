// xItemQuery (25, 26): one row of the file list, the six columns of a file.
#include "abi/protocol_numbers.h"
#include "handlers/answer_identifier.h"
#include "source/browse_engine.h"
#include "handlers/handler_boundary.h"
#include "handlers/lookup_key.h"
#include "handlers/node_texts.h"
#include "handlers/parse_date_text.h"
#include "queries/item_queries.h"
#include "source/parse_state.h"
#include "tree/tree.h"

namespace salvor {

namespace {

constexpr int32_t kFolderTypeValue = abi::kTypeValueFolder;
constexpr int32_t kFileTypeValue = abi::kTypeValueFile;

std::vector<sField> ItemFields(const xTree& node, const WString& name) {
  std::vector<sField> fields;
  fields.reserve(6);

  const int32_t typeValue = node.kind() == kTreeFolder ? kFolderTypeValue
                            : node.kind() == kTreeFile ? kFileTypeValue
                                                       : 0;
  sField type(WString(u"Type"), typeValue);
  type.flags |= kFieldTyped;
  type.kinds = {kKindTyped};
  fields.push_back(type);

  fields.emplace_back(WString(abi::kFieldName), name);
  fields.emplace_back(WString(abi::kFieldExtension), ExtensionOf(name));

  sField size;
  size.name = WString(abi::kFieldSize);
  size.flags = kFieldSize | kFieldText;
  size.text = SizeText(node.size());
  size.size = static_cast<uint32_t>(node.size());
  size.kinds = {kKindSize};
  fields.push_back(size);

  fields.emplace_back(WString(abi::kFieldAttributes), node.attributes());

  sField created;
  created.name = WString(abi::kFieldCreated);
  created.flags = kFieldTyped | kFieldDate | kFieldText;
  created.text = node.created();
  created.date = ParseDateText(node.created());
  created.kinds = {kKindDate};
  fields.push_back(created);
  return fields;
}

}  // namespace

xItemQuery::xItemQuery(int32_t queryType, const sObjID* posted) : qItem(queryType, posted) {
  if (posted != nullptr) requested = *posted;
}

// Reads the question from `requested` and writes the answer into `record`, which stays untouched
// here until the node is found.
void xItemQuery::Execute(xEngine* executingEngine) {
  RunHandlerBody(*this, executingEngine, u"xItemQuery", abi::kAnswered, [&] {
    (void)Describe();
    (void)LookupParentKey(requested);
    if (FinishedByParseState(*this, executingEngine)) return;
    const std::shared_ptr<IBrowseEngine> browse = BrowseEngineOf(executingEngine);
    const xTree* node = FindRequestedNode(browse->BrowseTreeRoot(), requested);
    // A node that is not in the tree still finishes as answered, so the host is not left waiting
    // for this row.
    if (node == nullptr) {
      Finish(executingEngine, abi::kAnswered);
      return;
    }
    // One copy of the name serves the row text, the Name column and the extension.
    const WString name = node->NameCopy();
    CopyRequestIdentifier(requested, record.info);
    record.info.alias = WString(u"files");
    record.text = name;
    record.fields = ItemFields(*node, name);
    record.info.data_state = 0;
    Finish(executingEngine, abi::kAnswered);
  });
}

}  // namespace salvor
