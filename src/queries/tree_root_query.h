// The tree root (type 33): the posted source path, then the node that names it. The
// factory keeps the path as the current source path, which other answers show.
#pragma once
#include "abi/protocol_numbers.h"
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

// The plug-in's tree root: a folder view whose icon tells a CD-ROM drive (22) from
// any other source (23).
class xRootInfo : public qTreeRoot {
 public:
  static constexpr uint32_t kTypeView = abi::kViewTable;
  static constexpr uint32_t kCdRomIcon = abi::kDriveIconCdRom;
  static constexpr uint32_t kOtherIcon = abi::kDriveIconOther;

  using qTreeRoot::qTreeRoot;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;
};

// The path of the last type 33 query made, process-wide.
WString CurrentSourcePath();
void SetCurrentSourcePath(const WString& path);

// Whether the row last chosen in the drive form was a CD-ROM row (Type cell 22),
// process-wide: the drive form's answer sets it, every later tree root shows it.
bool ChosenDriveWasCdRom();
void SetChosenDriveWasCdRom(bool cdRom);

}  // namespace salvor
