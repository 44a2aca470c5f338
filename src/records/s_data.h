// One view of an object's preview: its main content, further contents and a table.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_data.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"
#include "records/s_file_info.h"
#include "records/s_table.h"

namespace salvor {

class sData : public MarshalableRecord<sData, mData> {
 public:
  sData() = default;
  sData(const sData&) = default;
  sData& operator=(const sData&) = default;


  // "caption=%s m_type=%d": the main content's name and the kind of view.
  WString ToString() const;

  void MarshalInto(mData& plain) const;
  static void FreeContent(mData& plain);
  void UnmarshalFrom(const mData& plain);

  sFileInfo file;
  RecordArray<sFileInfo> files;
  sTable table;
  int32_t m_type = 0;
};

}  // namespace salvor
