// xBakHierarchy: owns the tree's root object and adds each element the parse engine
// reports. Destroying the hierarchy destroys the tree.
#pragma once
#include <cstdint>
#include <memory>
#include <shared_mutex>

#include "contract/ug_element.h"
#include "tree/tree.h"

namespace salvor {

class xBakHierarchy {
 public:
  // Throws CommonException without a root: a hierarchy always has its tree.
  explicit xBakHierarchy(std::unique_ptr<xTree> root);
  virtual ~xBakHierarchy();
  xBakHierarchy(const xBakHierarchy&) = delete;
  xBakHierarchy& operator=(const xBakHierarchy&) = delete;

  // On the parsing thread, with the engine's own record: the tree may rewrite its id
  // and parent id. The result carries nothing.
  virtual int32_t AddElement(UGElement* element);

  xTree* root() const { return root_.get(); }

  // Held exclusively by the parse while it builds and renumbers the tree; readers that
  // do not go through the dispatcher (the listing extension) hold it shared.
  std::shared_mutex& changeLock() const { return changeLock_; }

 private:
  std::unique_ptr<xTree> root_;
  mutable std::shared_mutex changeLock_;
};

}  // namespace salvor
