#include "support/windows_version.h"

namespace salvor {
namespace {

class NoRegistry final : public RegistryFacts {
 public:
  std::optional<std::u16string> ProductOptionsType() const override { return std::nullopt; }
  bool HasHotfixQ246009() const override { return false; }
};

}  // namespace

bool GetWindowsVersion(WString& text) {
  const NoRegistry registry;
  return GetWindowsVersion(std::nullopt, registry, text);
}

}  // namespace salvor
