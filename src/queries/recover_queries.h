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

// The plug-in's recovery (its Execute lives with the recovery, in the source layer).
class xRecoverQuery : public qRecover {
 public:
  using qRecover::qRecover;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;

  // The answer: folders and files recovered.
  uint32_t foldersRecovered = 0;
  uint32_t filesRecovered = 0;
  // Command-line recovery: the file error and other failures go to the caller.
  bool passFailures = false;
};

}  // namespace salvor
