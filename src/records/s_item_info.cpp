#include "records/s_item_info.h"

#include "base/wformat.h"
#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

namespace {

void FreeContent(mItemInfo& plain) {
  SysFreeString(plain.text);
  plain.text = nullptr;
  sObjectInfo::FreeContent(plain.info);
  const size_t n = PlainCount(plain.fields, plain.fieldsCount);
  for (size_t i = 0; i < n; ++i) sField::FreeContent(plain.fields[i]);
  FreePlain(plain.fields);
  plain.fields = nullptr;
  plain.fieldsCount = 0;
}

}  // namespace

bool sItemInfo::Marshal(mItemInfo** out) {
  *out = MarshalNew<mItemInfo>(
      [&](mItemInfo& p) {
        p.text = MarshalText(text);
        info.MarshalInto(p.info);
        p.fields = AllocPlainArray<mField>(fields.size());
        p.fieldsCount = PlainSize(fields);
        for (size_t i = 0; i < fields.size(); ++i) fields[i].MarshalInto(p.fields[i]);
      },
      FreeContent);
  return *out != nullptr;
}

bool sItemInfo::FreeMarshaled(mItemInfo* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sItemInfo::Unmarshal(const mItemInfo* plain) {
  if (plain == nullptr) return true;
  text = UnmarshalText(plain->text);
  info.UnmarshalFrom(plain->info);
  const size_t n = PlainCount(plain->fields, plain->fieldsCount);
  fields.resize(n);
  for (size_t i = 0; i < n; ++i) fields[i].UnmarshalFrom(plain->fields[i]);
  return true;
}

WString sItemInfo::ToString() const { return WFormat(u"description=%s", info.ToString()); }

}  // namespace salvor
