// The plug-in's own controls without a record of their own: the answers to its forms
// (79, 130-132, 144, 147).
#pragma once
#include "queries/base_query.h"

namespace salvor {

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
