// The notice record: a text, a code and a kind, handed to the host by the notice queries.
#pragma once
#include <cstdint>

#include "abi/m_notify.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"

namespace salvor {

class sNotify : public MarshalableRecord<sNotify, mNotify> {
 public:
  sNotify() = default;
  sNotify(WString text, int32_t noticeCode, int32_t noticeType)
      : description(std::move(text)), code(noticeCode), type(noticeType) {}
  sNotify(const sNotify&) = default;
  sNotify& operator=(const sNotify&) = default;

  void MarshalInto(mNotify& plain);
  static void FreeContent(mNotify& plain);
  void UnmarshalFrom(const mNotify& plain);

  WString ToString() const;

  WString description;
  int32_t code = 0;
  int32_t type = 0;
};

}  // namespace salvor
