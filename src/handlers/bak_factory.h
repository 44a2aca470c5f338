// xBakFactory: the factory of this plug-in. It makes its own request classes for the
// types it answers and leaves every other type to StandardFactory. It stands above
// every class it makes: the queries, the tree's hierarchy requests, the recover query
// and the browse handlers.
#pragma once
#include "queries/standard_factory.h"

namespace salvor {

class xBakFactory : public StandardFactory {
 public:
  xBaseQuery* Create(uint32_t type, const void* record) override;
};

}  // namespace salvor
