// qCancel (type 3) and qCancelInternal (type 4): cancel what runs; the dispatcher
// reads the cancel record at the control record's address.
#pragma once
#include "queries/base_query.h"
#include "records/s_cancel.h"

namespace salvor {

class qCancel : public xBaseQuery {
 public:
  // A null record cancels everything (both flags 1).
  explicit qCancel(const sCancel* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void* GetControlRecord() override { return &record; }
  WString Describe() override;

  sCancel record{kCancelStop, kCancelStop};

 protected:
  qCancel(int32_t queryType, const sCancel* posted);
};

// Posted by the plug-in itself (closing, failed queries): handled and freed, never
// returned to the host.
class qCancelInternal : public qCancel {
 public:
  explicit qCancelInternal(const sCancel* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

SALVOR_QUERY_FIELD_AT(qCancel, record, abi::kSubclassDataOffset)

}  // namespace salvor
