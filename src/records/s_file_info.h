// One content of a preview: its kind, caption and bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_file_info.h"
#include "base/wstring.h"
#include "records/byte_buffer.h"
#include "records/marshalable_record.h"

namespace salvor {

inline constexpr int32_t kFileKindNotSet = -20;

class sFileInfo : public MarshalableRecord<sFileInfo, mFileInfo> {
 public:
  sFileInfo() = default;
  sFileInfo(const sFileInfo&) = default;
  sFileInfo& operator=(const sFileInfo&) = default;


  // Replaces the content; `length` follows it.
  void SetData(ByteBuffer bytes);

  void MarshalInto(mFileInfo& plain) const;
  static void FreeContent(mFileInfo& plain);
  void UnmarshalFrom(const mFileInfo& plain);

  int32_t kind = kFileKindNotSet;
  WString name;
  uint64_t length = 0;
  ByteBuffer data;
  uint8_t flag = 0;
};

}  // namespace salvor
