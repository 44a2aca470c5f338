#include "source/recovery_paths.h"

#include "base/safe_component.h"

namespace salvor {

WString SafeNodeComponent(const WString& name) {
  const std::u16string component = SafeComponent(name.view(), ComponentRules::Windows);
  return WString(std::u16string_view(component));
}

WString WithoutEdgeColons(const WString& name) {
  std::u16string_view v = name.view();
  while (!v.empty() && v.front() == u':') v.remove_prefix(1);
  while (!v.empty() && v.back() == u':') v.remove_suffix(1);
  return v.size() == static_cast<size_t>(name.length()) ? name : WString(v);
}

}  // namespace salvor
