/*
 * Keeps a content's length and bytes in step while converting between the record and its plain
 * buffer.
 */
#include "records/s_file_info.h"

#include <algorithm>
#include <cstring>

#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

void sFileInfo::SetData(ByteBuffer bytes) {
  data = std::move(bytes);
  // Read from data, because bytes has already been moved from.
  length = data.size();
}

void sFileInfo::MarshalInto(mFileInfo& plain) const {
  plain.kind = kind;
  plain.name = MarshalText(name);
  plain.length = length;
  // The buffer has `length` bytes (its low word); bytes the record does not hold stay 0.
  const size_t bytes = static_cast<uint32_t>(length);
  plain.data = AllocPlainArray<uint8_t>(bytes);
  // The smaller size bounds the copy on both sides: length 10 with 4 bytes held copies 4, and so
  // does length 4 with 10 held.
  if (plain.data != nullptr) std::memcpy(plain.data, data.data(), std::min(bytes, data.size()));
  plain.flag = flag;
}

void sFileInfo::FreeContent(mFileInfo& plain) {
  SysFreeString(plain.name);
  plain.name = nullptr;
  FreePlain(plain.data);
  plain.data = nullptr;
}

void sFileInfo::UnmarshalFrom(const mFileInfo& plain) {
  kind = plain.kind;
  name = UnmarshalText(plain.name);
  const uint32_t bytes = plain.data == nullptr ? 0 : static_cast<uint32_t>(plain.length);
  data = ByteBuffer(plain.data, bytes);
  // Stores the count really taken, so null data gives length 0.
  length = bytes;
  flag = plain.flag;
}

}  // namespace salvor
