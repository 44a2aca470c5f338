// xQueryFactory: turns a posted (type, record) into query objects with their own copy
// of the record. The dispatcher owns its factory.
#pragma once
#include <cstdint>
#include <vector>

#include "queries/base_query.h"

namespace salvor {

class xQueryFactory {
 public:
  virtual ~xQueryFactory() = default;
  // A new query of `type` (below 256) copied from `record`, which may be null; an
  // unknown type gives the unknown-type notice instead.
  virtual xBaseQuery* Create(uint32_t type, const void* record) = 0;
  // The queries for a type of 256 or more; returns 0.
  virtual int32_t CreateList(uint32_t type, const void* record, std::vector<xBaseQuery*>& list) = 0;
};

}  // namespace salvor
