// xParseHierarchy (type 128): the request the backup dispatcher posts to itself, with no
// record, as the last step of opening a source: it runs the parse on its engine.
#pragma once
#include "queries/base_query.h"

namespace salvor {

class xParseHierarchy : public xBaseQuery {
 public:
  xParseHierarchy();
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;
};

}  // namespace salvor
