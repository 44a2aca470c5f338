/*
 * Both constructors copy the posted record into the query; qReinit reuses the qInit constructor
 * for this and then replaces the name and state.
 */
#include "queries/init_queries.h"

namespace salvor {

qInit::qInit(const sInit* posted) : qInit(1, posted) {}

qInit::qInit(int32_t queryType, const sInit* posted) : xBaseQuery(queryType) {
  name = WString(u"qInit");
  SetState(abi::kControlAnswered);
  if (posted != nullptr) record = *posted;
}

WString qInit::Describe() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

qReinit::qReinit(const sInit* posted) : qInit(2, posted) {
  name = WString(u"qReinit");
  SetState(abi::kControlOnly);
}

}  // namespace salvor
