#include "support/xbrcmn.h"

#include "platform/module.h"
#include "platform/path.h"

namespace salvor {
namespace {
// Any function of this module: its address names the module that holds the plug-in.
void ModuleAnchor() {}
}  // namespace

WString xBrcmn::DirectoryOf(std::u16string_view modulePath) {
  const size_t cut = os::LastPathSeparator(modulePath);
  return cut == std::u16string_view::npos ? WString() : WString(modulePath.substr(0, cut + 1));
}

xBrcmn::xBrcmn() : directory_(DirectoryOf(os::ModulePathOf(reinterpret_cast<const void*>(&ModuleAnchor)))) {}

WString xBrcmn::directory() const { return directory_.empty() ? WString() : directory_; }

const xBrcmn& xBrcmn::Instance() {
  static const xBrcmn instance;
  return instance;
}

}  // namespace salvor
