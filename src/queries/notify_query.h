// qNotify (type 66): a notice for the host, handed over by the fast delivery path.
#pragma once
#include "queries/base_generate_query.h"
#include "records/s_notify.h"

namespace salvor {

class qNotify : public xBaseGenerateQuery {
 public:
  explicit qNotify(const sNotify* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;

  sNotify record;
};

SALVOR_QUERY_FIELD_AT(qNotify, record, abi::kGenerateSubclassDataOffset)

}  // namespace salvor
