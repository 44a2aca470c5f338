// xAddHierarchy (type 129): a request, posted only by a host, that adds one element to
// the hierarchy of the executing engine. It keeps the 448-byte element where the host
// reads subclass data; the element's name and engine data are copied too, since the
// posted record's buffers belong to the host and may be gone when the query runs.
#pragma once
#include <memory>
#include <string>

#include "contract/ug_element.h"
#include "queries/base_query.h"

namespace salvor {

class xAddHierarchy : public xBaseQuery {
 public:
  // Null `posted` gives an empty element.
  explicit xAddHierarchy(const UGElement* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;

  UGElement element;

 private:
  std::u16string name_;
  std::unique_ptr<uint8_t[]> engineData_;
};

SALVOR_QUERY_FIELD_AT(xAddHierarchy, element, abi::kSubclassDataOffset)

}  // namespace salvor
