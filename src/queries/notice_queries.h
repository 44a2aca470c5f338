// Notices built on qNotify (the host sees them as type 66): parse complete (72), nothing
// to recover (75, which first posts 76 with its message); and the silent nothing-to-
// recover message (74).
#pragma once
#include "abi/record_objects.h"
#include "queries/notify_query.h"

namespace salvor {

class qParseCompleate : public qNotify {
 public:
  qParseCompleate();
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Put back to Waiting by the host: handed over once the root layer has been answered,
  // retried later until then.
  void Execute(xEngine* executingEngine) override;
};

// The nothing-to-recover notices keep the message in a field of their own after the
// notice record.
class xMessageNotice : public qNotify {
 public:
  xMessageNotice(const char16_t* className, int32_t code, const WString& message);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }

  WString message;
};

static_assert(sizeof(sNotify) == abi::kNotifyRecordBytes);
SALVOR_QUERY_FIELD_AT(xMessageNotice, message, abi::kGenerateSubclassDataOffset + abi::kNotifyRecordBytes)

class qNodataToRecover : public xMessageNotice {
 public:
  explicit qNodataToRecover(const WString& message);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

class qNdrWithForm : public xMessageNotice {
 public:
  explicit qNdrWithForm(const WString& message);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

class qSilentNdr : public xBaseQuery {
 public:
  qSilentNdr();
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

}  // namespace salvor
