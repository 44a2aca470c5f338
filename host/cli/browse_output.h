// What `salvor browse` prints: the walked tree as an indented listing with ids, sizes
// and dates, or as JSON; a property table with its previews; a form's texts. Texts from
// the source are shown with their control characters escaped, so a hostile name cannot
// move the cursor or fake a line.
#pragma once
#include <cstdio>
#include <string>

#include "browse_tree.h"
#include "json_text.h"
#include "shown_text.h"

namespace salvor::cli {

struct ListingStyle {
  bool exact = false;  // --long: exact sizes and the attributes too
};

std::string TreeListing(const BrowseTree& tree, const std::u16string& source, const ListingStyle& style = {});
// The tree as one JSON document, written as it is made.
void WriteTreeJson(const BrowseTree& tree, const std::u16string& source, std::FILE* out);
// `binary`: the object's first bytes are no text, so its text preview (the plug-in's
// reading of those bytes as text) is left out.
std::string DescriptionListing(const kit::DataInfo& answer, bool binary = false);
// The same as JSON: {"tables": [{"name", "rows": {label: value}}], "preview": ...}; sizes
// and counts are numbers (null where the plug-in says none).
Json DescriptionJson(const kit::DataInfo& answer, bool binary = false);
// Whether a text preview holds characters no text does (the plug-in read binary bytes as
// text).
bool TextPreviewLooksBinary(const kit::DataInfo& answer);
// "  00000000  48 65 6c 6c 6f 00 ...  |Hello.|" lines, 16 bytes each.
std::string HexDump(const std::vector<uint8_t>& bytes);
// Whether the bytes hold a zero or a control character that text does not.
bool LooksBinary(const std::vector<uint8_t>& bytes);
// The texts of a form (its text and message controls), one per line.
std::string FormTexts(const kit::UserForm& form);

}  // namespace salvor::cli
