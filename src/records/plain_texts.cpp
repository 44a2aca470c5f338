/*
 * Moves text arrays between records and BSTR arrays, with a freeing counterpart that also takes
 * partly filled ones.
 */
#include "records/plain_texts.h"

#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

void MarshalTextArray(std::span<const WString> texts, BSTR*& array, int32_t& count) {
  array = AllocPlainArray<BSTR>(texts.size());
  count = static_cast<int32_t>(texts.size());
  // A throw here leaves the remaining slots null from calloc, which SysFreeString accepts.
  for (size_t i = 0; i < texts.size(); ++i) array[i] = MarshalText(texts[i]);
}

void FreeTextArray(BSTR*& array, int32_t& count) {
  const size_t n = PlainCount(array, count);
  for (size_t i = 0; i < n; ++i) SysFreeString(array[i]);
  FreePlain(array);
  // With pointer and count reset, a second call frees nothing.
  array = nullptr;
  count = 0;
}

RecordArray<WString> UnmarshalResourceTextArray(const BSTR* array, int32_t count) {
  const size_t n = PlainCount(array, count);
  RecordArray<WString> texts;
  texts.reserve(n);
  for (size_t i = 0; i < n; ++i) texts.push_back(UnmarshalResourceText(array[i]));
  return texts;
}

}  // namespace salvor
