// A node's name after the parse: browse handlers read it on several threads while a
// recovery may shorten volume names, so both go through one lock. Renames are rare and
// reads short, hence one lock for the process rather than one per node.
#include <mutex>

#include "tree/tree.h"

namespace salvor {

namespace {

std::mutex& NameLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void xTree::SetName(const WString& name) {
  const WString copy = name;
  std::lock_guard<std::mutex> hold(NameLock());
  name_ = copy;
}

WString xTree::NameCopy() const {
  std::lock_guard<std::mutex> hold(NameLock());
  return name_;
}

}  // namespace salvor
