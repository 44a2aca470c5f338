// The recovery request (type 19): the output folder and the objects chosen.
#pragma once
#include "queries/base_query.h"
#include "records/s_recover.h"

namespace salvor {

class qRecover : public xBaseQuery {
 public:
  explicit qRecover(const sRecover* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;
  WString Describe() override;

  sRecover record;
};

SALVOR_QUERY_FIELD_AT(qRecover, record, abi::kSubclassDataOffset)

class xRecoverQuery : public qRecover {
 public:
  using qRecover::qRecover;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

}  // namespace salvor
