/*
 * Builds a control query around a 64-bit filter and marks it to replace queued queries of its
 * type.
 */
#include "queries/filter_query.h"

#include <cstring>

#include "abi/query_types.h"
#include "base/wformat.h"

namespace salvor {

qFilter::qFilter(const void* posted) : xBaseQuery(query_type::kFilter) {
  name = WString(u"qFilter");
  SetState(abi::kControlAnswered);
  replaceSameType = 1;
  if (posted != nullptr) {
    uint32_t words[2];
    std::memcpy(words, posted, sizeof words);  // the host's words need not be aligned
    // The cast comes before the shift, which would otherwise overflow 32 bits: the words 5 and 1
    // give 0x100000005.
    filter = static_cast<uint64_t>(words[1]) << 32 | words[0];
  }
}

WString qFilter::Describe() { return WFormat(u"%s set filter = %llx", xBaseQuery::Describe(), filter); }

}  // namespace salvor
