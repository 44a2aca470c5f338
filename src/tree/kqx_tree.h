// The root for the kq engine (engine kind 1, the one this plug-in's connector reports):
// volumes are told apart by name, and folders and files go into the current volume,
// the one named last.
#pragma once
#include "tree/tree.h"

namespace salvor {

class xKqxTree : public xTree {
 public:
  xKqxTree() = default;
  void AddFile(UGElement* element) override;
  void AddFolder(UGElement* element) override;
  void AddElement(UGElement* element) override;

  xTree* currentVolume() const { return currentVolume_; }

 private:
  xTree* currentVolume_ = nullptr;
};

}  // namespace salvor
