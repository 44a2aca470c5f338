/*
 * Builds progress queries that carry a copy of the posted record and are normally answered from
 * the start. The short statuses go through the protected qProgress constructor, which lets them
 * choose type and name; the silent one then switches from answered to generating.
 */
#include "queries/progress_queries.h"

#include "abi/query_types.h"

namespace salvor {

qProgress::qProgress(const sProgress* posted) : qProgress(query_type::kProgress, u"qProgress", posted) {}

qProgress::qProgress(int32_t queryType, const char16_t* className, const sProgress* posted)
    : xBaseGenerateQuery(queryType) {
  name = WString(className);
  SetState(abi::kAnswered);
  if (posted != nullptr) record = *posted;
}

WString qProgress::Describe() { return xBaseQuery::Describe() + u"\nParametrs:\n" + record.ToString(); }

qShortStatus::qShortStatus(const sProgress* posted) : qShortStatus(u"qShortStatus", posted) {}

qShortStatus::qShortStatus(const char16_t* className, const sProgress* posted)
    : qProgress(query_type::kShortStatus, className, posted) {
  urgent = 1;
}

qSilentNoDataToRecover::qSilentNoDataToRecover(const WString& status)
    : qShortStatus(u"qSilentNoDataToRecover", nullptr) {
  // The base was given a null record, so the fields other than the action text keep their
  // defaults.
  record.action = status;
  // Must follow the base constructor, which has just set the answered state.
  SetState(abi::kGenerate);
  generateType = query_type::kSilentNdr;
  generateRecord = nullptr;
}

qProgressEx::qProgressEx(const sProgressEx* posted) : xBaseGenerateQuery(query_type::kProgressEx) {
  name = WString(u"qProgressEx");
  SetState(abi::kAnswered);
  if (posted != nullptr) record = *posted;
}

WString qProgressEx::Describe() { return xBaseQuery::Describe() + u"\nParametrs:\n" + record.ToString(); }

}  // namespace salvor
