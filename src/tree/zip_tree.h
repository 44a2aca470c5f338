// The root for archive engines (engine kind 2): "/" separates path components, and
// everything lives in one volume "Root" made before the first element.
#pragma once
#include "tree/bkf_tree.h"

namespace salvor {

class xZipTree : public xBkfTree {
 public:
  xZipTree() : xBkfTree(u'/', false) {}
  xTree* FindVolume(UGElement* element) override;
  void EnsureRoot() override;

  xTree* currentVolume() const { return currentVolume_; }

 private:
  xTree* currentVolume_ = nullptr;
};

}  // namespace salvor
