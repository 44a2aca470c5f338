// A scratch folder of this test process under the temporary directory.
#pragma once
#include <string>

#include "platform/file.h"
#include "platform/process.h"
#include "platform/system.h"

namespace salvor::os::testing_paths {

inline std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Windows-style on purpose: the system composes its paths with '\'.
inline std::u16string ScratchDirectory(const char* what) {
  return TempDirectory().value_or(u"") + u"salvor_platform_" + Ascii(what) + u"_" +
         Ascii(std::to_string(CurrentProcessId()));
}

}  // namespace salvor::os::testing_paths
