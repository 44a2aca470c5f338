#include "records/s_data_info.h"

#include "base/wformat.h"
#include "records/plain_memory.h"

namespace salvor {

namespace {

void FreeContent(mDataInfo& plain) {
  const size_t n = PlainCount(plain.views, plain.viewsCount);
  for (size_t i = 0; i < n; ++i) sData::FreeContent(plain.views[i]);
  FreePlain(plain.views);
  plain.views = nullptr;
  plain.viewsCount = 0;
  sObjectInfo::FreeContent(plain.info);
}

}  // namespace

bool sDataInfo::Marshal(mDataInfo** out) {
  *out = MarshalNew<mDataInfo>(
      [&](mDataInfo& p) {
        info.MarshalInto(p.info);
        p.views = AllocPlainArray<mData>(views.size());
        p.viewsCount = PlainSize(views);
        for (size_t i = 0; i < views.size(); ++i) views[i].MarshalInto(p.views[i]);
      },
      FreeContent);
  return *out != nullptr;
}

bool sDataInfo::FreeMarshaled(mDataInfo* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sDataInfo::Unmarshal(const mDataInfo* plain) {
  if (plain == nullptr) return true;
  info.UnmarshalFrom(plain->info);
  const size_t n = PlainCount(plain->views, plain->viewsCount);
  views.resize(n);
  for (size_t i = 0; i < n; ++i) views[i].UnmarshalFrom(plain->views[i]);
  return true;
}

WString sDataInfo::ToString() const {
  WString text = WFormat(u"description=%s\nViewCount=%d\nViews:\n", info.ToString(), PlainSize(views));
  for (const sData& view : views) {
    text += view.ToString().view();
    text += u'\n';
  }
  return text;
}

}  // namespace salvor
