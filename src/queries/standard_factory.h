// StandardFactory: the generic query classes shared with the host.
#pragma once
#include "queries/query_factory.h"

namespace salvor {

class StandardFactory : public xQueryFactory {
 public:
  xBaseQuery* Create(uint32_t type, const void* record) override;
  int32_t CreateList(uint32_t type, const void* record, std::vector<xBaseQuery*>& list) override;

  // The notice that answers a type no factory knows.
  static xBaseQuery* UnknownTypeNotice(uint32_t type);
};

}  // namespace salvor
