// qCorruption (type 65): a damage report for the host.
#pragma once
#include "queries/base_query.h"
#include "records/s_corrupt.h"

namespace salvor {

class qCorruption : public xBaseQuery {
 public:
  explicit qCorruption(const sCorrupt* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;

  sCorrupt record;
};

SALVOR_QUERY_FIELD_AT(qCorruption, record, abi::kSubclassDataOffset)

}  // namespace salvor
