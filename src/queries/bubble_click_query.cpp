#include "queries/bubble_click_query.h"

#include "abi/query_types.h"

namespace salvor {

qBubleClick::qBubleClick() : xBaseQuery(query_type::kBubleClick) { name = WString(u"qBubleClick"); }

// Without a handler the query would keep its engine for ever.
void qBubleClick::Execute(xEngine* executingEngine) {
  (void)Describe();
  Finish(executingEngine, abi::kAnswered);
}

}  // namespace salvor
