// Opening a source: qInit (type 1) and qReinit (type 2) carry the initialisation record
// that the dispatcher reads when it handles them; xInit is the plug-in's type 1.
#pragma once
#include "queries/base_query.h"
#include "records/s_init.h"

namespace salvor {

class qInit : public xBaseQuery {
 public:
  // A null record leaves an empty initialisation record.
  explicit qInit(const sInit* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void* GetControlRecord() override { return &record; }
  WString Describe() override;

  sInit record;

 protected:
  qInit(int32_t queryType, const sInit* posted);
};

class qReinit : public qInit {
 public:
  explicit qReinit(const sInit* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

class xInit : public qInit {
 public:
  using qInit::qInit;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

SALVOR_QUERY_FIELD_AT(qInit, record, abi::kSubclassDataOffset)

}  // namespace salvor
