/*
 * Answers from the root's children what the top level holds, once the parse flags allow an answer.
 */
#include "handlers/root_volumes.h"

#include "base/failures.h"
#include "queries/engine.h"
#include "source/parse_state.h"
#include "tree/tree.h"

namespace salvor {

namespace {

// Whether the tree is complete: no parse runs and one has finished.
bool TreeIsReady(bool acceptCancelled) {
  const ParseFlags flags = CurrentParseFlags();
  if (flags.running || !flags.finished) return false;
  return acceptCancelled || !flags.cancelled;
}

}  // namespace

bool RootNodes(const xEngine& engine, const xTree* root, std::vector<xTree*>& volumes) {
  // Stricter than RootCount: after a cancelled parse this gives false, while RootCount still
  // counts the volumes.
  if (!TreeIsReady(false)) return false;
  if (engine.IsCancelled()) throw UserCancelException();
  // Cleared only after both checks, so a refusal or the exception leaves the caller's list
  // untouched.
  volumes.clear();
  if (root == nullptr) return true;
  for (xTree* volume : root->children()) volumes.push_back(volume);
  return true;
}

int64_t RootCount(const xEngine& engine, const xTree* root) {
  if (!TreeIsReady(true)) return -1;
  if (engine.IsCancelled()) throw UserCancelException();
  return root == nullptr ? 0 : root->children().size();
}

}  // namespace salvor
