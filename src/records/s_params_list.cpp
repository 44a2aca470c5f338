#include "records/s_params_list.h"

#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

namespace {

// Strings up to the first null slot: the array is zero-filled, so this also frees a
// structure whose marshalling failed part-way.
void FreeContent(mParamsList& plain) {
  const size_t n = PlainCount(plain.strings, plain.count);
  for (size_t i = 0; i < n && plain.strings[i] != nullptr; ++i) SysFreeString(plain.strings[i]);
  FreePlain(plain.strings);
  plain.strings = nullptr;
  plain.count = 0;
}

}  // namespace

bool sParamsList::Marshal(mParamsList** out) {
  *out = MarshalNew<mParamsList>(
      [&](mParamsList& p) {
        if (pairs.empty()) return;
        p.strings = AllocPlainArray<BSTR>(2 * pairs.size() + 1);
        p.count = static_cast<int32_t>(2 * pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
          p.strings[2 * i] = MarshalText(pairs[i].first);
          p.strings[2 * i + 1] = MarshalText(pairs[i].second);
        }
      },
      FreeContent);
  return *out != nullptr;
}

bool sParamsList::FreeMarshaled(mParamsList* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sParamsList::Unmarshal(const mParamsList* plain) {
  if (plain == nullptr) return true;
  const size_t n = PlainCount(plain->strings, plain->count);
  for (size_t i = 0; i + 1 < n; i += 2)
    pairs.emplace_back(UnmarshalText(plain->strings[i]), UnmarshalText(plain->strings[i + 1]));
  return true;
}

}  // namespace salvor
