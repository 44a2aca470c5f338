// The Windows version text of the machine block: a pure function of the facts that
// GetVersionEx and two registry keys give, so every branch can be checked anywhere.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/wstring.h"

namespace salvor {

// What GetVersionEx reports. `extended` is false when only the basic structure could be
// read (then the product type, suite mask and service-pack numbers are absent).
struct VersionFacts {
  bool extended = true;
  uint32_t major = 0, minor = 0, build = 0, platformId = 0;
  std::u16string servicePackText;
  uint16_t suiteMask = 0;
  uint8_t productType = 0;
};

// The two registry facts the text reads; asked for only on the branches that need them.
class RegistryFacts {
 public:
  virtual ~RegistryFacts() = default;
  // HKLM\SYSTEM\CurrentControlSet\Control\ProductOptions, value ProductType; none when the
  // key or the value cannot be read or the value does not fit 80 bytes.
  virtual std::optional<std::u16string> ProductOptionsType() const = 0;
  // Whether HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Hotfix\Q246009 opens.
  virtual bool HasHotfixQ246009() const = 0;
};

// The text for the facts; false when none could be built (no version facts, or the
// registry fallback fails). `facts` absent means GetVersionEx failed with both structures.
bool GetWindowsVersion(const std::optional<VersionFacts>& facts, const RegistryFacts& registry, WString& text);

// The same for this machine, fed by the platform layer.
bool GetWindowsVersion(WString& text);

}  // namespace salvor
