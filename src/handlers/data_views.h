// The views an item-data or node answer carries: the property table, the text preview
// and the raw preview.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/protocol_numbers.h"
#include "records/s_data.h"
#include "records/s_data_info.h"

namespace salvor {

inline constexpr int32_t kTextView = abi::kViewText;
inline constexpr int32_t kTableView = abi::kViewTable;
inline constexpr int32_t kRawView = abi::kViewRaw;

sData TableView(const sTable& table);
// The text in UTF-16 followed by one zero character.
sData TextPreview(const WString& text);
// `bytes` zero bytes.
sData RawPreview(uint32_t bytes);
// Appends the view and marks its kind in the answer's type_view.
void AppendView(sDataInfo& answer, sData view);

// A table with the header ("Property", "Value") or another given one.
sTable PropertyTable(const WString& first = WString(u"Property"), const WString& second = WString(u"Value"));
void AddRow(sTable& table, const WString& label, const WString& value);

}  // namespace salvor
