/*
 * Builds the two cancel queries from an optional posted record. The internal one runs the qCancel
 * constructor first and then replaces the name and state set there, so that order matters.
 */
#include "queries/cancel_query.h"

namespace salvor {

qCancel::qCancel(const sCancel* posted) : qCancel(3, posted) {}

qCancel::qCancel(int32_t queryType, const sCancel* posted) : xBaseQuery(queryType) {
  name = WString(u"qCancel");
  SetState(abi::kControlAnswered);
  if (posted != nullptr) record = *posted;
}

WString qCancel::Describe() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

qCancelInternal::qCancelInternal(const sCancel* posted) : qCancel(4, posted) {
  name = WString(u"qCancelInternal");
  SetState(abi::kControlOnly);
}

}  // namespace salvor
