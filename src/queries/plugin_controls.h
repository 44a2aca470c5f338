// The plug-in's own requests and controls without a record of their own: the parse
// (128), adding one element (129), and the answers to its forms (79, 130-132, 144, 147).
// Their handlers belong to the source processing; until then a request is handed back.
#pragma once
#include "contract/ug_element.h"
#include "queries/base_query.h"

namespace salvor {

class xParseHierarchy : public xBaseQuery {
 public:
  xParseHierarchy();
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;
};

class xAddHierarchy : public xBaseQuery {
 public:
  // The 448-byte element record, copied byte for byte (zeros without one).
  explicit xAddHierarchy(const void* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;

  UGElement element;
};

SALVOR_QUERY_FIELD_AT(xAddHierarchy, element, abi::kSubclassDataOffset)

// A control the dispatcher handles itself and frees (state 255), without a name.
class xPluginControl : public xBaseQuery {
 public:
  explicit xPluginControl(int32_t queryType);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

#define SALVOR_PLUGIN_CONTROL(Class)                                              \
  class Class : public xPluginControl {                                           \
   public:                                                                        \
    explicit Class(int32_t queryType) : xPluginControl(queryType) {}              \
    void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); } \
  };

SALVOR_PLUGIN_CONTROL(xOpenDiscForm)      // 79
SALVOR_PLUGIN_CONTROL(xReopenExist)       // 130, 147
SALVOR_PLUGIN_CONTROL(xSearchOrphaned)    // 131
SALVOR_PLUGIN_CONTROL(xNoSearchOrphaned)  // 132
SALVOR_PLUGIN_CONTROL(xReInitDisp)        // 144
#undef SALVOR_PLUGIN_CONTROL

}  // namespace salvor
