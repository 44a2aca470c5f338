// Queries this plug-in only carries: background indexing (44), request parameters (48)
// and a page of items read (71).
#pragma once
#include <cstdint>

#include "queries/base_query.h"
#include "records/s_item_page.h"
#include "records/s_params_list.h"

namespace salvor {

class qBackgroundIndexing : public xBaseQuery {
 public:
  // The first byte of the record, 0 without one.
  explicit qBackgroundIndexing(const void* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;

  uint8_t value = 0;
};

SALVOR_QUERY_FIELD_AT(qBackgroundIndexing, value, abi::kSubclassDataOffset)

class qRequestParams : public xBaseQuery {
 public:
  explicit qRequestParams(const sParamsList* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // No handler: handed back at once rather than keeping an engine.
  void Execute(xEngine* executingEngine) override;

  sParamsList record;
};

SALVOR_QUERY_FIELD_AT(qRequestParams, record, abi::kSubclassDataOffset)

class qItemsPageReaded : public xBaseQuery {
 public:
  explicit qItemsPageReaded(const sItemPage* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }

  sItemPage record;
};

SALVOR_QUERY_FIELD_AT(qItemsPageReaded, record, abi::kSubclassDataOffset)

}  // namespace salvor
