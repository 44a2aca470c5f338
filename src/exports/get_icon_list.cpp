/*
 * Hands the host the icon values whole or not at all.
 */
#include <algorithm>

#include "exports/product_info_points.h"
#include "queries/icons_query.h"

using namespace salvor;

int32_t SALVOR_CDECL GetIconList(uint32_t* icons, int32_t capacity) {
  try {
    // Answered directly, without an engine or the dispatcher.
    qIcons query;
    query.Execute(nullptr);
    if (query.count > 0 && icons != nullptr && capacity >= query.count && query.icons != nullptr)
      std::copy(query.icons, query.icons + query.count, icons);
    // Returned even when nothing was copied, so a caller can learn the capacity it needs.
    return query.count;
  } catch (...) {
    return 0;
  }
}
