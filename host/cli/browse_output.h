// What `salvor browse` prints: the walked tree as an indented listing with ids, sizes
// and dates, or as JSON; a property table with its previews; a form's texts. Texts from
// the source are shown with their control characters escaped, so a hostile name cannot
// move the cursor or fake a line.
#pragma once
#include <string>

#include "browse_client.h"
#include "shown_text.h"

namespace salvor::cli {

struct ListingStyle {
  bool exact = false;  // --long: exact sizes and the attributes too
};

std::string TreeListing(const BrowseTree& tree, const std::u16string& source, const ListingStyle& style = {});
std::string TreeJson(const BrowseTree& tree, const std::u16string& source);
std::string DescriptionListing(const kit::DataInfo& answer);
// The texts of a form (its text and message controls), one per line.
std::string FormTexts(const kit::UserForm& form);

}  // namespace salvor::cli
