// The directory of the plug-in's own module file (not the host executable's), with its
// trailing separator: log files, crash files and the common library sit there.
#pragma once
#include "base/wstring.h"

namespace salvor {

class xBrcmn {
 public:
  xBrcmn();  // computes the directory
  // A copy of the directory text; empty when the module path is unknown.
  WString directory() const;
  // The lazily created process-wide instance.
  static const xBrcmn& Instance();

  // The module path cut after its last separator, the separator included.
  static WString DirectoryOf(std::u16string_view modulePath);

 private:
  WString directory_;
};

}  // namespace salvor
