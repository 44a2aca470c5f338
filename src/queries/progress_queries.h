// Progress for the host: the progress line (64), the short status (73, and 78 for the
// silent nothing-to-recover) and the detailed progress (80).
#pragma once
#include "queries/base_generate_query.h"
#include "records/s_progress.h"
#include "records/s_progress_ex.h"

namespace salvor {

class qProgress : public xBaseGenerateQuery {
 public:
  explicit qProgress(const sProgress* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;

  sProgress record;

 protected:
  qProgress(int32_t queryType, const char16_t* className, const sProgress* posted);
};

SALVOR_QUERY_FIELD_AT(qProgress, record, abi::kGenerateSubclassDataOffset)

class qShortStatus : public qProgress {
 public:
  explicit qShortStatus(const sProgress* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }

 protected:
  qShortStatus(const char16_t* className, const sProgress* posted);
};

// 78: the posted text as a short status (the host sees 73), posting the silent
// nothing-to-recover message (74) first.
class qSilentNoDataToRecover : public qShortStatus {
 public:
  explicit qSilentNoDataToRecover(const WString& status);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

class qProgressEx : public xBaseGenerateQuery {
 public:
  explicit qProgressEx(const sProgressEx* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;

  sProgressEx record;
};

SALVOR_QUERY_FIELD_AT(qProgressEx, record, abi::kGenerateSubclassDataOffset)

}  // namespace salvor
