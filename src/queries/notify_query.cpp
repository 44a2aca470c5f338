#include "queries/notify_query.h"

#include "abi/query_types.h"

namespace salvor {

qNotify::qNotify(const sNotify* posted) : xBaseGenerateQuery(query_type::kNotify) {
  name = WString(u"qNotify");
  SetState(abi::kAnswered);
  priority = abi::kPriorityImmediate;
  if (posted != nullptr) record = *posted;
}

WString qNotify::Describe() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

}  // namespace salvor
