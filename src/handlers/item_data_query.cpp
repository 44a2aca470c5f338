// xItemDataQuery (23): the property table and preview of an object.
#include <mutex>

#include "handlers/additional_previews.h"
#include "handlers/answer_identifier.h"
#include "source/browse_engine.h"
#include "handlers/data_views.h"
#include "handlers/handler_boundary.h"
#include "handlers/node_texts.h"
#include "source/preview_file.h"
#include "queries/data_queries.h"
#include "source/parse_state.h"
#include "tree/tree.h"

namespace salvor {

namespace {

// The limit itself is already too large: a node of exactly 10485760 bytes gets the limit text, one
// byte less gets a preview.
constexpr uint64_t kPreviewSizeLimit = 0xA00000;  // 10 MiB
const char16_t* const kPreviewLimitText = u"File size exceeds preview limit(10 Mb).";

// The rows depend on the kind: a file has seven, with extension and size, and anything else has
// six, with a file count instead of those two.
sTable ItemProperties(const xTree& node, const WString& name) {
  const bool isFile = node.kind() == kTreeFile;
  sTable table = PropertyTable();
  AddRow(table, WString(u"Name:"), name);
  if (isFile) AddRow(table, WString(u"Extension:"), ExtensionOf(name));
  AddRow(table, WString(u"Type:"), KindText(node.kind()));
  if (isFile) AddRow(table, WString(u"Size, bytes:"), SizeText(node.size()));
  AddRow(table, WString(u"Attributes:"), node.attributes());
  AddRow(table, WString(u"Created:"), node.created());
  AddRow(table, WString(u"Modified:"), node.modified());
  if (!isFile) AddRow(table, WString(u"Files:"), WFormat(u"%u", node.childCount()));
  return table;
}

}  // namespace

void xItemDataQuery::Execute(xEngine* executingEngine) {
  RunHandlerBody(*this, executingEngine, u"xItemDataQuery", abi::kAnswered, [&] {
    (void)Describe();
    // A postponed or cancelled request leaves here, before the lock is taken and the last preview
    // is deleted.
    if (FinishedByParseState(*this, executingEngine)) return;
    const std::shared_ptr<IBrowseEngine> browse = BrowseEngineOf(executingEngine);
    {
      // From deleting the last preview to reading the new one, no other request may
      // touch the preview file.
      std::lock_guard<os::RecursiveLock> hold(preview::FileLock());
      // Comes before the lookup, so the last preview goes even when no node matches.
      preview::DeleteCurrentFile();
      const xTree* root = browse->BrowseTreeRoot();
      // The parent's id as it stands: for a volume this finds nothing (volumes carry -100).
      const xTree* node = root == nullptr ? nullptr
                                          : root->FindNode(static_cast<int64_t>(record.parent.id),
                                                           static_cast<int64_t>(record.id),
                                                           static_cast<int32_t>(record.type));
      answer.info.data_state = 0;
      CopyRequestIdentifier(record, answer.info);
      answer.info.type_view = kTableView;
      answer.info.alias = WString(u"files");
      // Without a node the answer keeps its identifier, alias and table type but gets no view.
      if (node != nullptr) {
        const WString name = node->NameCopy();
        const sTable table = ItemProperties(*node, name);
        std::vector<sData> views;
        if (node->size() >= kPreviewSizeLimit) {
          views.push_back(TextPreview(WString(kPreviewLimitText)));
        } else {
          // May append nothing, for example for an empty node or a failed save; the table still
          // follows. A cancellation leaves through here, which releases the lock, and
          // RunHandlerBody passes it on.
          GetAdditionalPreviews(*node, views, *browse);
        }
        // Added last, so a preview comes before the table in the answer.
        views.push_back(TableView(table));
        // type_view already holds the table bit 16, so a text preview makes it 24 and a raw
        // preview 80.
        for (sData& view : views) AppendView(answer, std::move(view));
      }
    }
    // Outside the inner block, so the preview lock is already released when the query finishes.
    Finish(executingEngine, abi::kAnswered);
  });
}

}  // namespace salvor
