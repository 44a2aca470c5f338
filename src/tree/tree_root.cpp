/*
 * Picks the root class of a new tree by engine kind; kinds other than 0, 1 and 2 get a plain
 * xTree.
 */
#include "tree/bkf_tree.h"
#include "tree/kqx_tree.h"
#include "tree/tree.h"
#include "tree/zip_tree.h"

namespace salvor {

std::unique_ptr<xTree> CreateTreeRoot(int32_t engineKind) {
  switch (engineKind) {
    case 0: return std::make_unique<xBkfTree>();
    case 1: return std::make_unique<xKqxTree>();
    case 2: return std::make_unique<xZipTree>();
    default: return std::make_unique<xTree>();
  }
}

}  // namespace salvor
