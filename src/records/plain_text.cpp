#include "records/plain_text.h"

#include <cstdint>

namespace salvor {

WString UnmarshalResourceText(BSTR b) {
  const auto value = reinterpret_cast<uintptr_t>(b);
  if (value != 0 && value <= 0xFFFF) return PluginStringResource(static_cast<uint32_t>(value));
  return UnmarshalText(b);
}

WString PluginStringResource(uint32_t) {
  // The plug-in's resources are icon groups only; it has no string table.
  return WString();
}

}  // namespace salvor
