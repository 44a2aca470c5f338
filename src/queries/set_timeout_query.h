// qSetTimeout (type 43): sets the dispatcher's retry delay. The record is not a pointer
// but the delay itself, in milliseconds, passed in its place.
#pragma once
#include "queries/base_query.h"

namespace salvor {

class qSetTimeout : public xBaseQuery {
 public:
  explicit qSetTimeout(const void* delayInPlaceOfRecord);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void* GetControlRecord() override { return &delay; }

  uint32_t delay = 0;
};

SALVOR_QUERY_FIELD_AT(qSetTimeout, delay, abi::kSubclassDataOffset)

}  // namespace salvor
