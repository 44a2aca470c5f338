// The cancel request (types 3 and 4) as a host posts it.
#pragma once
#include "kit/decoded_records.h"
#include "kit/posted_record.h"

namespace salvor::kit {

class PostedCancel : public PostedRecord<salvor_sCancel> {
 public:
  explicit PostedCancel(const Cancel& cancel);
};

}  // namespace salvor::kit
