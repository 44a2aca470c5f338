/*
 * Converts one typed value to and from its plain form, with the flags deciding which parts count.
 * Marshalling clears the unflagged parts in the record itself before copying them; unmarshalling
 * takes the parts as they come, without checking the flags.
 */
#include "records/s_simple_field.h"

#include <cstring>

#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

sSimpleField::sSimpleField(const WString& text) : text(text), flags(kFieldText), kinds{kKindText} {}

sSimpleField::sSimpleField(int32_t number) : value(number), flags(kFieldValue), kinds{kKindNumber} {}

void sSimpleField::MarshalInto(mSimpleField& plain) {
  plain.kinds = AllocPlainArray<int32_t>(kinds.size());
  plain.kindsCount = PlainSize(kinds);
  if (!kinds.empty()) std::memcpy(plain.kinds, kinds.data(), kinds.size() * sizeof(int32_t));
  if ((flags & kFieldValue) == 0) value = 0;
  plain.value = value;
  if ((flags & kFieldText) == 0) text.clear();
  plain.text = MarshalText(text);
  plain.flags = flags;
  if ((flags & kFieldDate) == 0) date = 0;
  // The 64-bit date travels as two 32-bit halves: 0x01D0000000000005 gives low 5 and high
  // 0x01D00000.
  plain.dateLow = static_cast<uint32_t>(date);
  plain.dateHigh = static_cast<uint32_t>(date >> 32);
  // Either size flag is enough to keep the size, so flags of 0x20 alone do.
  if ((flags & (kFieldSize | kFieldSizeAlt)) == 0) size = 0;
  plain.size = size;
}

void sSimpleField::FreeContent(mSimpleField& plain) {
  SysFreeString(plain.text);
  plain.text = nullptr;
  FreePlain(plain.kinds);
  plain.kinds = nullptr;
  plain.kindsCount = 0;
}

void sSimpleField::UnmarshalFrom(const mSimpleField& plain) {
  *this = sSimpleField();
  value = plain.value;
  text = UnmarshalResourceText(plain.text);
  date = (uint64_t{plain.dateHigh} << 32) | plain.dateLow;
  size = plain.size;
  const size_t n = PlainCount(plain.kinds, plain.kindsCount);
  kinds.assign(plain.kinds, plain.kinds + n);
  flags = plain.flags;
}

}  // namespace salvor
