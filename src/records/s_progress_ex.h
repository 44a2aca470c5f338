// A detailed progress line: the fields of a progress line, the read rate and report rows.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_progress.h"
#include "base/wstring.h"
#include "records/marshalable.h"
#include "records/s_report_row.h"

namespace salvor {

class sProgressEx : public IMarshalable<mProgressEx> {
 public:
  sProgressEx() = default;
  sProgressEx(const sProgressEx&) = default;
  sProgressEx& operator=(const sProgressEx&) = default;

  bool Marshal(mProgressEx** out) override;
  bool FreeMarshaled(mProgressEx* plain) override;
  bool Unmarshal(const mProgressEx* plain) override;

  WString ToString() const;

  WString action;
  uint8_t percent = 0;
  int32_t type = 0;
  int32_t k = 0;
  int32_t readAverage = 0;  // bytes per second
  std::vector<sReportRow> rows;
};

}  // namespace salvor
