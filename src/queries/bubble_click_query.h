// qBubleClick (type 70): a request without record that this plug-in does not answer;
// it is handed back to the host unanswered, like every generic request.
#pragma once
#include "queries/base_query.h"

namespace salvor {

class qBubleClick : public xBaseQuery {
 public:
  qBubleClick();
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;
};

}  // namespace salvor
