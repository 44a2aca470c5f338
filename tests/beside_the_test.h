// A file beside the running test binary (the built plug-in, an engine copied there).
#pragma once
#include <string>
#include <string_view>

#include "platform/module.h"

namespace salvor::testing_support {

inline std::u16string BesideTheTest(std::u16string_view file) {
  std::u16string path = os::ExecutablePath();
  path.erase(path.find_last_of(u"/\\") + 1);
  return path += file;
}

}  // namespace salvor::testing_support
