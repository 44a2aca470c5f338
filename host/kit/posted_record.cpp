/*
 * Supplies the table that posted records carry and the storage behind their pointers.
 */
#include "kit/posted_record.h"


namespace salvor::kit {
namespace {

uint8_t SALVOR_H_THISCALL RefuseMarshal(void*, void** out) {
  if (out != nullptr) *out = nullptr;
  return 0;
}
uint8_t SALVOR_H_THISCALL AcceptFree(void*, void*) { return 1; }
uint8_t SALVOR_H_THISCALL RefuseUnmarshal(void*, const void*) { return 0; }

const salvor_record_ops kTable = {&RefuseMarshal, &AcceptFree, &RefuseUnmarshal};

}  // namespace

salvor_ops_ptr PostedRecordTable() { return &kTable; }

char16_t* PostedStore::Text(std::u16string_view text) {
  // A deque does not move its elements as it grows, so texts handed out earlier stay in place.
  texts_.emplace_back(text);
  return texts_.back().raw();
}

salvor_bytes PostedStore::Bytes(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return {nullptr, 0};
  auto kept = std::make_shared<std::vector<uint8_t>>(bytes);
  // The shared pointer keeps the buffer at one address while arrays_ itself reallocates.
  arrays_.push_back(kept);
  return {kept->data(), static_cast<int32_t>(kept->size())};
}

}  // namespace salvor::kit
