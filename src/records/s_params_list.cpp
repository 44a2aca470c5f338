#include "records/s_params_list.h"

#include "records/plain_text.h"

namespace salvor {

void sParamsList::MarshalInto(mParamsList& plain) {
  if (pairs.empty()) return;
  plain.strings = AllocPlainArray<BSTR>(2 * pairs.size() + 1);
  plain.count = static_cast<int32_t>(2 * pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    plain.strings[2 * i] = MarshalText(pairs[i].first);
    plain.strings[2 * i + 1] = MarshalText(pairs[i].second);
  }
}

// Strings up to the first null slot: the array is zero-filled, so this also frees a
// structure whose marshalling failed part-way.
void sParamsList::FreeContent(mParamsList& plain) {
  const size_t n = PlainCount(plain.strings, plain.count);
  for (size_t i = 0; i < n && plain.strings[i] != nullptr; ++i) SysFreeString(plain.strings[i]);
  FreePlain(plain.strings);
  plain.strings = nullptr;
  plain.count = 0;
}

void sParamsList::UnmarshalFrom(const mParamsList& plain) {
  const size_t n = PlainCount(plain.strings, plain.count);
  for (size_t i = 0; i + 1 < n; i += 2)
    pairs.emplace_back(UnmarshalText(plain.strings[i]), UnmarshalText(plain.strings[i + 1]));
}

}  // namespace salvor
