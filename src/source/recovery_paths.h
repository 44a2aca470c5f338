// Paths of a recovery composed from node names. A name from the source is untrusted: it
// always becomes exactly one safe component, so nothing is written outside the folder
// the user chose.
#pragma once
#include "base/wstring.h"

namespace salvor {

// The node name as one component (the same rules on both targets, so a recovered tree
// looks alike wherever it is made).
WString SafeNodeComponent(const WString& name);

// The name without ':' at either end (a volume "C:" is recovered as "C").
WString WithoutEdgeColons(const WString& name);

}  // namespace salvor
