#include "queries/set_timeout_query.h"

#include "abi/query_types.h"

namespace salvor {

qSetTimeout::qSetTimeout(const void* delayInPlaceOfRecord) : xBaseQuery(query_type::kSetTimeout) {
  name = WString(u"qSetTimeout");
  SetState(abi::kControlAnswered);
  priority = abi::kPriorityRequest;
  delay = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(delayInPlaceOfRecord));
}

}  // namespace salvor
