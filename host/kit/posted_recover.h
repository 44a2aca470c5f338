// The recovery request (type 19) as a host posts it: the output folder and the objects
// chosen, in the host's order.
#pragma once
#include "kit/decoded_records.h"
#include "kit/posted_record.h"

namespace salvor::kit {

class PostedRecover : public PostedRecord<salvor_sRecover> {
 public:
  explicit PostedRecover(const Recover& recover);
};

}  // namespace salvor::kit
