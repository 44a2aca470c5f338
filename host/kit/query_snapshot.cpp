/*
 * Copies the base fields of a plug-in query into a value the host can keep. Both texts are copied
 * through their string headers; `sequence`, `held` and `record` keep their defaults here.
 */
#include "kit/query_snapshot.h"

#include <atomic>

#include "base/wstring.h"

namespace salvor::kit {

std::u16string ReadSharedString(const char16_t* chars) {
  if (chars == nullptr) return {};
  // The header lies directly before the first character, so one WStringData back finds it. The
  // length comes from there, so a null inside the text does not end it.
  const WStringData* header = reinterpret_cast<const WStringData*>(chars) - 1;
  if (header->length < 0 || header->length > header->allocLength) return {};
  return std::u16string(chars, static_cast<size_t>(header->length));
}

QuerySnapshot DecodeQuery(const void* query) {
  QuerySnapshot s;
  s.object = query;
  const auto* q = static_cast<const abi::QueryView*>(query);
  s.type = q->type;
  // The state byte is the one field both sides write while the other may look.
  s.state = std::atomic_ref<uint8_t>(const_cast<uint8_t&>(q->flag)).load(std::memory_order_acquire);
  s.priority = q->priority;
  s.deliveries = q->deliveries;
  s.id = q->id;
  s.stamp = q->stamp;
  s.color = q->color;
  s.urgent = q->urgent != 0;
  s.replaceSameType = q->replaceSameType != 0;
  s.oneAtATime = q->oneAtATime != 0;
  s.checkSupersede = q->checkSupersede != 0;
  s.name = ReadSharedString(q->name);
  s.extraText = ReadSharedString(q->extraText);
  return s;
}

}  // namespace salvor::kit
