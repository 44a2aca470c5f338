/*
 * Puts the plug-in's own controls into the control-only state.
 */
#include "queries/plugin_controls.h"

namespace salvor {

xPluginControl::xPluginControl(int32_t queryType) : xBaseQuery(queryType) { SetState(abi::kControlOnly); }

}  // namespace salvor
