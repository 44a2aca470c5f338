// The texts the item answers show for a node: its size with grouped digits, the
// extension of its name and the word for its kind.
#pragma once
#include <cstdint>

#include "base/wstring.h"

namespace salvor {

// Unsigned decimal digits in groups of three from the right, one blank between groups.
WString SizeText(uint64_t bytes);
// From the last dot after the last path separator ('\' or '/'), dot included; empty
// when there is none.
WString ExtensionOf(const WString& name);
// "File" for kind 1, "Folder" for kind 2, "Volume" otherwise.
WString KindText(int32_t kind);

}  // namespace salvor
