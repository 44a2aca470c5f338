// qFilter (type 5): sets the dispatcher's folder filter; a newer one replaces any
// still queued.
#pragma once
#include "queries/base_query.h"

namespace salvor {

class qFilter : public xBaseQuery {
 public:
  // The filter is the two 32-bit words at `posted` (low word first); null gives 0.
  explicit qFilter(const void* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void* GetControlRecord() override { return &filter; }
  WString Describe() override;

  alignas(8) uint64_t filter = 0;
};

SALVOR_QUERY_FIELD_AT(qFilter, filter, abi::kSubclassDataOffset)

}  // namespace salvor
