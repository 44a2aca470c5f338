/*
 * Converts a list item, made of a text, an object description and an array of named fields, by
 * calling each part's own conversion. FreeContent takes the same parts back.
 */
#include "records/s_item_info.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

void sItemInfo::MarshalInto(mItemInfo& plain) {
  plain.text = MarshalText(text);
  info.MarshalInto(plain.info);
  plain.fields = AllocPlainArray<mField>(fields.size());
  // Set before the loop, so a failure in one field still lets FreeContent reach the earlier ones.
  plain.fieldsCount = PlainSize(fields);
  for (size_t i = 0; i < fields.size(); ++i) fields[i].MarshalInto(plain.fields[i]);
}

void sItemInfo::FreeContent(mItemInfo& plain) {
  SysFreeString(plain.text);
  plain.text = nullptr;
  sObjectInfo::FreeContent(plain.info);
  const size_t n = PlainCount(plain.fields, plain.fieldsCount);
  for (size_t i = 0; i < n; ++i) sField::FreeContent(plain.fields[i]);
  FreePlain(plain.fields);
  plain.fields = nullptr;
  plain.fieldsCount = 0;
}

void sItemInfo::UnmarshalFrom(const mItemInfo& plain) {
  text = UnmarshalText(plain.text);
  info.UnmarshalFrom(plain.info);
  const size_t n = PlainCount(plain.fields, plain.fieldsCount);
  // Sized first, so that plain field i lands in fields[i]; a count of 0 empties the list.
  fields.resize(n);
  for (size_t i = 0; i < n; ++i) fields[i].UnmarshalFrom(plain.fields[i]);
}

WString sItemInfo::ToString() const { return WFormat(u"description=%s", info.ToString()); }

}  // namespace salvor
