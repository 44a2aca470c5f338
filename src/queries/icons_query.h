// qIcons (type 32, and GetIconList): the icon-group resources of the plug-in that item
// records refer to, in their fixed order.
#pragma once
#include <cstdint>

#include "queries/base_query.h"

namespace salvor {

class qIcons : public xBaseQuery {
 public:
  static constexpr int32_t kIconCount = 38;

  qIcons();
  ~qIcons();
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Fills the icon list; runs without an engine.
  void Execute(xEngine* executingEngine) override;
  WString DescribeDone() override;

  uint32_t* icons = nullptr;
  int32_t count = 0;
};

SALVOR_QUERY_FIELD_AT(qIcons, icons, abi::kSubclassDataOffset)
SALVOR_QUERY_FIELD_AT(qIcons, count, abi::kSubclassDataOffset + sizeof(void*))

}  // namespace salvor
