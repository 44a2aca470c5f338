// A progress line: the current action and its percent.
#pragma once
#include <cstdint>

#include "abi/m_progress.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"

namespace salvor {

class sProgress : public MarshalableRecord<sProgress, mProgress> {
 public:
  sProgress() = default;
  // An action and a percent are enough; type and k then stay 0, as in a default-constructed
  // record.
  sProgress(const WString& action, uint8_t percent, int32_t type = 0, int32_t k = 0)
      : action(action), percent(percent), type(type), k(k) {}
  sProgress(const sProgress&) = default;
  sProgress& operator=(const sProgress&) = default;

  void MarshalInto(mProgress& plain);
  // Static because it works on the plain structure alone; the record that filled it may be gone by
  // then.
  static void FreeContent(mProgress& plain);
  void UnmarshalFrom(const mProgress& plain);

  WString ToString() const;

  WString action;
  uint8_t percent = 0;
  int32_t type = 0;
  int32_t k = 0;
};

}  // namespace salvor
