// The request that opens a source (types 1 and 2) as a host posts it.
#pragma once
#include "kit/decoded_records.h"
#include "kit/posted_record.h"

namespace salvor::kit {

class PostedInit : public PostedRecord<salvor_sInit> {
 public:
  explicit PostedInit(const Init& init);
};

}  // namespace salvor::kit
