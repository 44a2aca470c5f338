// The file name of a per-source log: handle + "_dspch_{" + the source's file name + "}_unicode.log".
// A file name whose part before the extension is longer than 35 characters keeps its
// first 15 and last 15 characters around "(...)"; the extension follows unchanged.
// The name is one path component whatever the source path holds: it is cut after the
// last separator of either kind, and nothing of it is ever used as a template.
#pragma once
#include <string_view>

#include "base/wstring.h"

namespace salvor {

WString SourceLogFileName(std::u16string_view handle, std::u16string_view sourcePath);

}  // namespace salvor
