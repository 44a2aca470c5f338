/*
 * Answers a request for the plug-in's icon numbers with a heap copy of a fixed table. Execute does
 * not call Finish; the constructor has already set the state.
 */
#include "queries/icons_query.h"

#include <algorithm>

#include "abi/query_types.h"
#include "base/wformat.h"

namespace salvor {

namespace {

// Every icon group of the plug-in's resources except 118, which is not listed.
constexpr uint32_t kIcons[qIcons::kIconCount] = {101, 102, 103, 105, 104, 106, 107, 108, 109, 110,
                                                 111, 112, 113, 114, 116, 117, 119, 120, 121, 122,
                                                 123, 124, 127, 128, 129, 130, 138, 139, 132, 131,
                                                 133, 134, 135, 136, 137, 140, 141, 142};

}  // namespace

qIcons::qIcons() : xBaseQuery(query_type::kIcons) {
  name = WString(u"qIcons");
  SetState(abi::kControlAnswered);
}

// The query owns the array, so a reader must copy the numbers before the query is destroyed.
qIcons::~qIcons() { delete[] icons; }

void qIcons::Execute(xEngine*) {
  (void)Describe();
  auto* list = new uint32_t[kIconCount];
  std::copy(std::begin(kIcons), std::end(kIcons), list);
  // Frees the list of an earlier run, or does nothing on null. The new list is complete by then,
  // so a failed allocation leaves the old one in place.
  delete[] icons;
  icons = list;
  count = kIconCount;
}

WString qIcons::DescribeDone() { return WFormat(u"%s\nReturn:\nicons count=%d", xBaseQuery::DescribeDone(), count); }

}  // namespace salvor
