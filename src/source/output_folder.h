// One folder of a recovery's output, made (or used when it is there already) before
// anything is written into it. A refusal that stops every write (no access, a read-only
// or full file system) stops the recovery; any other leaves out what would have gone in.
#pragma once
#include "base/wstring.h"

namespace salvor {

class xTree;

enum class FolderOutcome { Made, Used, Refused };

// Makes `directory` (a system path ending in '\') inside `parent`. `folder` is the node it
// stands for, null for the dated output folder itself, which nothing can do without.
// Raises FileErrorException, with its reason told to the account, for a refusal that
// stops the recovery (and for any refusal of the output folder). Refused: the account
// has heard of the folder and of every file at or below `filesBelow`, which are not
// recovered.
[[nodiscard]] FolderOutcome MakeOutputFolder(const WString& directory, const WString& parent, const xTree* folder,
                                             const xTree* filesBelow);

}  // namespace salvor
