/*
 * Builds the views that handlers attach to their answers. Each view builder sets kind, caption and
 * content, and AppendView then moves the view into the answer and merges its kind into type_view.
 * Handlers must give type_view its starting value before the first append.
 */
#include "handlers/data_views.h"

#include <cstring>

namespace salvor {

namespace {

const char16_t* const kTableCaption = u"Co&mmon data";
const char16_t* const kPreviewCaption = u"Pre&view";

}  // namespace

sData TableView(const sTable& table) {
  sData view;
  view.m_type = kTableView;
  view.file.name = WString(kTableCaption);
  view.table = table;
  return view;
}

sData TextPreview(const WString& text) {
  sData view;
  view.m_type = kTextView;
  view.file.name = WString(kPreviewCaption);
  // The extra zero-filled character is the terminator: 3 characters make 8 bytes, and an empty
  // text makes 2.
  std::vector<uint8_t> bytes((static_cast<size_t>(text.length()) + 1) * sizeof(char16_t), 0);
  if (text.length() != 0) std::memcpy(bytes.data(), text.c_str(), static_cast<size_t>(text.length()) * sizeof(char16_t));
  view.file.SetData(std::move(bytes));
  return view;
}

sData RawPreview(uint32_t bytes) {
  sData view;
  view.m_type = kRawView;
  view.file.name = WString(kPreviewCaption);
  view.file.SetData(std::vector<uint8_t>(bytes, 0));
  return view;
}

void AppendView(sDataInfo& answer, sData view) {
  // Kinds are separate bits, so table (16) and text (8) together give 24.
  answer.info.type_view |= static_cast<uint32_t>(view.m_type);
  answer.views.push_back(std::move(view));
}

sTable PropertyTable(const WString& first, const WString& second) {
  sTable table;
  table.header = {first, second};
  return table;
}

void AddRow(sTable& table, const WString& label, const WString& value) { table.rows.push_back({label, value}); }

}  // namespace salvor
