// xBaseGenerateQuery: a query that, in the Generate state, has the dispatcher post a
// follow-up query of `generateType` with `generateRecord` before it goes to the host.
#pragma once
#include "queries/base_query.h"

namespace salvor {

class xBaseGenerateQuery : public xBaseQuery {
 public:
  using xBaseQuery::xBaseQuery;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }

  int32_t generateType = 0;
  // A record pointer, or a plain number for the types whose record is one.
  const void* generateRecord = nullptr;
};

SALVOR_QUERY_FIELD_AT(xBaseGenerateQuery, generateType, offsetof(abi::GenerateQueryView, generateType))
SALVOR_QUERY_FIELD_AT(xBaseGenerateQuery, generateRecord, offsetof(abi::GenerateQueryView, generateRecord))

}  // namespace salvor
