#include "records/s_item_page.h"

#include "records/plain_memory.h"

namespace salvor {

bool sItemPage::Marshal(mItemPage** out) {
  mItemPage* plain = AllocPlain<mItemPage>();
  folder.MarshalInto(plain->folder);
  for (int i = 0; i < 3; ++i) plain->values[i] = values[i];
  plain->number = number;
  *out = plain;
  return *out != nullptr;
}

bool sItemPage::FreeMarshaled(mItemPage* plain) {
  FreePlain(plain);
  return true;
}

bool sItemPage::Unmarshal(const mItemPage* plain) {
  if (plain == nullptr) return true;
  folder.UnmarshalFrom(plain->folder);
  for (int i = 0; i < 3; ++i) values[i] = plain->values[i];
  number = plain->number;
  return true;
}

}  // namespace salvor
