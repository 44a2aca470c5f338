// The tree root (type 33): the posted source path, then the node that names it. The
// factory keeps the path as the current source path, which other answers show.
#pragma once
#include "queries/base_query.h"
#include "records/s_node_info.h"

namespace salvor {

class qTreeRoot : public xBaseQuery {
 public:
  explicit qTreeRoot(const WString& path);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Names the top layer after the source's file name; runs without an engine.
  void Execute(xEngine* executingEngine) override;
  WString DescribeDone() override;

  WString path;
  sNodeInfo node;
};

SALVOR_QUERY_FIELD_AT(qTreeRoot, path, abi::kSubclassDataOffset)

class xRootInfo : public qTreeRoot {
 public:
  using qTreeRoot::qTreeRoot;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

// The path of the last type 33 query made, process-wide.
WString CurrentSourcePath();
void SetCurrentSourcePath(const WString& path);

}  // namespace salvor
