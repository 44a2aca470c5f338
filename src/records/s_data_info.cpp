/*
 * Converts a preview answer, the object description plus an array of views, and prints it. Each
 * view is converted by sData, so this code manages just the array around them.
 */
#include "records/s_data_info.h"

#include "base/wformat.h"

namespace salvor {

void sDataInfo::MarshalInto(mDataInfo& plain) {
  info.MarshalInto(plain.info);
  plain.views = AllocPlainArray<mData>(views.size());
  plain.viewsCount = PlainSize(views);
  for (size_t i = 0; i < views.size(); ++i) views[i].MarshalInto(plain.views[i]);
}

void sDataInfo::FreeContent(mDataInfo& plain) {
  const size_t n = PlainCount(plain.views, plain.viewsCount);
  // Each view owns texts and arrays of its own, which must be released while the view array still
  // exists.
  for (size_t i = 0; i < n; ++i) sData::FreeContent(plain.views[i]);
  FreePlain(plain.views);
  plain.views = nullptr;
  plain.viewsCount = 0;
  sObjectInfo::FreeContent(plain.info);
}

void sDataInfo::UnmarshalFrom(const mDataInfo& plain) {
  info.UnmarshalFrom(plain.info);
  const size_t n = PlainCount(plain.views, plain.viewsCount);
  views.resize(n);
  for (size_t i = 0; i < n; ++i) views[i].UnmarshalFrom(plain.views[i]);
}

WString sDataInfo::ToString() const {
  WString text = WFormat(u"description=%s\nViewCount=%d\nViews:\n", info.ToString(), PlainSize(views));
  // Every view ends with a line break; with no views the text stops after "Views:".
  for (const sData& view : views) {
    text += view.ToString().view();
    text += u'\n';
  }
  return text;
}

}  // namespace salvor
