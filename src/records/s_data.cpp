/*
 * Converts one view, with its main content, further contents and table, by handing each part to
 * that part's own conversion. FreeContent mirrors MarshalInto.
 */
#include "records/s_data.h"

#include "base/wformat.h"
#include "records/plain_memory.h"

namespace salvor {

WString sData::ToString() const { return WFormat(u"caption=%s m_type=%d", file.name, m_type); }

void sData::MarshalInto(mData& plain) const {
  plain.m_type = m_type;
  file.MarshalInto(plain.file);
  plain.files = AllocPlainArray<mFileInfo>(files.size());
  // The count is set before the elements are filled, so that if one of them throws, FreeContent
  // still visits those already done.
  plain.filesCount = PlainSize(files);
  for (size_t i = 0; i < files.size(); ++i) files[i].MarshalInto(plain.files[i]);
  table.MarshalInto(plain.table);
}

void sData::FreeContent(mData& plain) {
  sFileInfo::FreeContent(plain.file);
  const size_t n = PlainCount(plain.files, plain.filesCount);
  for (size_t i = 0; i < n; ++i) sFileInfo::FreeContent(plain.files[i]);
  // The array goes after its elements, whose name and data pointers are stored inside it.
  FreePlain(plain.files);
  plain.files = nullptr;
  plain.filesCount = 0;
  sTable::FreeContent(plain.table);
}

void sData::UnmarshalFrom(const mData& plain) {
  m_type = plain.m_type;
  file.UnmarshalFrom(plain.file);
  const size_t n = PlainCount(plain.files, plain.filesCount);
  files.resize(n);
  for (size_t i = 0; i < n; ++i) files[i].UnmarshalFrom(plain.files[i]);
  table.UnmarshalFrom(plain.table);
}

}  // namespace salvor
