/*
 * Copies a folder identifier, three bytes and a number, all stored in place, so FreeContent has
 * nothing to release.
 */
#include "records/s_item_page.h"

namespace salvor {

void sItemPage::MarshalInto(mItemPage& plain) {
  folder.MarshalInto(plain.folder);
  for (int i = 0; i < 3; ++i) plain.values[i] = values[i];
  plain.number = number;
}

void sItemPage::FreeContent(mItemPage&) {}

void sItemPage::UnmarshalFrom(const mItemPage& plain) {
  folder.UnmarshalFrom(plain.folder);
  for (int i = 0; i < 3; ++i) values[i] = plain.values[i];
  number = plain.number;
}

}  // namespace salvor
