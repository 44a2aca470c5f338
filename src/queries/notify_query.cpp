#include "queries/notify_query.h"

namespace salvor {

qNotify::qNotify(const sNotify* posted) : xBaseGenerateQuery(66) {
  name = WString(u"qNotify");
  SetState(abi::kAnswered);
  priority = 255;
  if (posted != nullptr) record = *posted;
}

WString qNotify::Describe() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

}  // namespace salvor
