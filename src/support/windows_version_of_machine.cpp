/*
 * Feeds the version text with this machine's data: the platform layer's answer is copied into
 * VersionFacts, and the registry queries are offered through RegistryFacts.
 */
#include "platform/system.h"
#include "support/windows_version.h"

namespace salvor {
namespace {

class MachineRegistry final : public RegistryFacts {
 public:
  // Forwards at the moment of the call, so the registry is read only on a branch that asks.
  std::optional<std::u16string> ProductOptionsType() const override { return os::RegistryProductType(); }
  bool HasHotfixQ246009() const override { return os::RegistryHasHotfixQ246009(); }
};

std::optional<VersionFacts> MachineVersion() {
  const std::optional<os::OsVersion> os = os::GetOsVersion();
  // Passed on as absent facts, this makes GetWindowsVersion return false with the text cleared.
  if (!os) return std::nullopt;
  VersionFacts v;
  v.extended = os->extended;
  v.major = os->major;
  v.minor = os->minor;
  v.build = os->build;
  v.platformId = os->platformId;
  v.servicePackText = os->csdVersion;
  v.suiteMask = os->suiteMask;
  v.productType = os->productType;
  return v;
}

}  // namespace

bool GetWindowsVersion(WString& text) {
  const MachineRegistry registry;
  return GetWindowsVersion(MachineVersion(), registry, text);
}

}  // namespace salvor
