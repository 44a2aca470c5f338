// xBakInfo (22): the property table of the source itself, or of one node.
#include "abi/protocol_numbers.h"
#include "handlers/answer_identifier.h"
#include "source/browse_engine.h"
#include "handlers/data_views.h"
#include "handlers/handler_boundary.h"
#include "handlers/lookup_key.h"
#include "handlers/node_texts.h"
#include "queries/data_queries.h"
#include "queries/tree_root_query.h"
#include "tree/tree.h"

namespace salvor {

namespace {

// A file source gets a single row with its path, while a drive source gets four rows, filled from
// the engine's drive texts, under a header of its own.
sTable SourceProperties(IBrowseEngine& browse) {
  if (browse.SourceIsFile()) {
    sTable table = PropertyTable(WString(u"Param"), WString(u"Value"));
    AddRow(table, WString(u"File name"), CurrentSourcePath());
    return table;
  }
  const DriveSourceTexts drive = browse.DriveTexts();
  sTable table = PropertyTable(WString(u"Volume Param"), WString(u"Value"));
  AddRow(table, WString(u"Name"), drive.name);
  AddRow(table, WString(u"Type"), drive.type);
  AddRow(table, WString(u"File system"), drive.fileSystem);
  AddRow(table, WString(u"Size, Mb"), drive.size);
  return table;
}

sTable NodeProperties(const xTree& node) {
  sTable table = PropertyTable();
  AddRow(table, WString(u"Name:"), node.NameCopy());
  AddRow(table, WString(u"Type:"), KindText(node.kind()));
  // Volumes skip these three rows, so their table has three rows and that of a folder or file has
  // six.
  if (node.kind() != kTreeVolume) {
    AddRow(table, WString(u"Attributes:"), node.attributes());
    AddRow(table, WString(u"Created:"), node.created());
    AddRow(table, WString(u"Modified:"), node.modified());
  }
  AddRow(table, WString(u"Files:"), WFormat(u"%u", node.fileCount()));
  return table;
}

}  // namespace

void xBakInfo::Execute(xEngine* executingEngine) {
  RunHandlerBody(*this, executingEngine, u"xBakInfo", abi::kAnswered, [&] {
    (void)Describe();
    const std::shared_ptr<IBrowseEngine> browse = BrowseEngineOf(executingEngine);
    answer.info.data_state = 0;
    CopyRequestIdentifier(record, answer.info);
    answer.info.alias = WString(u"folders");
    answer.info.type_view = kTableView;
    if (IsTopLayerMarker(record) && record.parent.id == 0) {
      AppendView(answer, TableView(SourceProperties(*browse)));
    } else {
      // A volume is found below the root parent's key.
      const int64_t parentKey = record.type == abi::kNodeTypeVolume ? kVolumeParentId : static_cast<int64_t>(record.parent.id);
      const xTree* root = browse->BrowseTreeRoot();
      const xTree* node = root == nullptr ? nullptr
                                          : root->FindNode(parentKey, static_cast<int64_t>(record.id),
                                                           static_cast<int32_t>(record.type));
      if (node != nullptr) AppendView(answer, TableView(NodeProperties(*node)));
    }
    Finish(executingEngine, abi::kAnswered);
  });
}

}  // namespace salvor
