#include "kit/posted_record.h"

#include "abi/record_calls.h"

namespace salvor::kit {
namespace {

bool SALVOR_THISCALL RefuseMarshal(void*, void** out) {
  if (out != nullptr) *out = nullptr;
  return false;
}
bool SALVOR_THISCALL AcceptFree(void*, void*) { return true; }
bool SALVOR_THISCALL RefuseUnmarshal(void*, const void*) { return false; }

const void* const kTable[] = {reinterpret_cast<const void*>(&RefuseMarshal), reinterpret_cast<const void*>(&AcceptFree),
                              reinterpret_cast<const void*>(&RefuseUnmarshal)};

}  // namespace

abi::RecordTable PostedRecordTable() { return kTable; }

char16_t* PostedStore::Text(std::u16string_view text) {
  texts_.emplace_back(text);
  return texts_.back().raw();
}

}  // namespace salvor::kit
