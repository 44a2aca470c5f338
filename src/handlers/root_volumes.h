// The two engine operations the top level needs: the volumes, and their number. Both
// read the parse flags under the parse lock, so they see one consistent state.
#pragma once
#include <cstdint>
#include <vector>

namespace salvor {

class xEngine;
class xTree;

// False while no answer is possible yet (a parse runs, none finished, or it was
// cancelled); otherwise fills `volumes` in tree order. Raises the cancellation when the
// engine's stop flag is set.
bool RootNodes(const xEngine& engine, const xTree* root, std::vector<xTree*>& volumes);
// -1 while a parse runs or none finished; otherwise the number of volumes. Raises the
// cancellation when the engine's stop flag is set.
int64_t RootCount(const xEngine& engine, const xTree* root);

}  // namespace salvor
