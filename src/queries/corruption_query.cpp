/*
 * Builds a damage report whose state is answered from the start, with a copy of the posted record
 * or a default one for null.
 */
#include "queries/corruption_query.h"

#include "abi/query_types.h"

namespace salvor {

qCorruption::qCorruption(const sCorrupt* posted) : xBaseQuery(query_type::kCorruption) {
  name = WString(u"qCorruption");
  SetState(abi::kAnswered);
  if (posted != nullptr) record = *posted;
}

WString qCorruption::Describe() { return xBaseQuery::Describe() + u"\nParametrs:\n" + record.ToString(); }

}  // namespace salvor
