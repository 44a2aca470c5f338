#include "queries/tree_root_query.h"

#include <atomic>
#include <mutex>

#include "abi/query_types.h"
#include "base/wformat.h"

namespace salvor {

namespace {

std::mutex& SourcePathLock() {
  static std::mutex lock;
  return lock;
}

// Reached only with SourcePathLock held.
WString& SourcePath() {
  static WString path;
  return path;
}

std::atomic<bool> gChosenDriveCdRom{false};

}  // namespace

WString CurrentSourcePath() {
  std::lock_guard guard(SourcePathLock());
  return SourcePath();
}

void SetCurrentSourcePath(const WString& path) {
  std::lock_guard guard(SourcePathLock());
  SourcePath() = path;
}

bool ChosenDriveWasCdRom() { return gChosenDriveCdRom.load(); }
void SetChosenDriveWasCdRom(bool cdRom) { gChosenDriveCdRom.store(cdRom); }

qTreeRoot::qTreeRoot(const WString& posted) : xBaseQuery(query_type::kTreeRoot), path(posted) {
  name = WString(u"qTreeRoot");
  SetState(abi::kControlAnswered);
  node.info.alias = WString(u"Node");
}

void qTreeRoot::Execute(xEngine*) {
  (void)Describe();
  node.list_mode = 0;
  node.count_type = 0;
  node.icon_id = abi::kIconTreeRoot;
  node.type = abi::kNodeTypeVolume;
  node.name = path.Mid(path.ReverseFind(u'\\') + 1);
  static_cast<sObjID&>(node.info) = sObjID(kTopLayerMarker);
  node.info.type_view = 0;
  node.info.data_state = 0;
}

void xRootInfo::Execute(xEngine* executingEngine) {
  // Must run first: it sets icon 14 and view 0, which the next lines replace.
  qTreeRoot::Execute(executingEngine);
  node.info.type_view = kTypeView;
  node.icon_id = ChosenDriveWasCdRom() ? kCdRomIcon : kOtherIcon;
}

WString qTreeRoot::DescribeDone() { return WFormat(u"%s\nReturn:\n%s", xBaseQuery::DescribeDone(), node.ToString()); }

}  // namespace salvor
