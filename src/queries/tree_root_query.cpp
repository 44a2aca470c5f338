#include "queries/tree_root_query.h"

#include <mutex>

#include "base/wformat.h"

namespace salvor {

namespace {

std::mutex& SourcePathLock() {
  static std::mutex lock;
  return lock;
}

WString& SourcePath() {
  static WString path;
  return path;
}

}  // namespace

WString CurrentSourcePath() {
  std::lock_guard guard(SourcePathLock());
  return SourcePath();
}

void SetCurrentSourcePath(const WString& path) {
  std::lock_guard guard(SourcePathLock());
  SourcePath() = path;
}

qTreeRoot::qTreeRoot(const WString& posted) : xBaseQuery(33), path(posted) {
  name = WString(u"qTreeRoot");
  SetState(abi::kControlAnswered);
  node.info.alias = WString(u"Node");
}

void qTreeRoot::Execute(xEngine*) {
  (void)Describe();
  node.list_mode = 0;
  node.count_type = 0;
  node.icon_id = 14;
  node.type = 0;
  node.name = path.Mid(path.ReverseFind(u'\\') + 1);
  static_cast<sObjID&>(node.info) = sObjID(kTopLayerMarker);
  node.info.type_view = 0;
  node.info.data_state = 0;
}

WString qTreeRoot::DescribeDone() { return WFormat(u"%s\nReturn:\n%s", xBaseQuery::DescribeDone(), node.ToString()); }

}  // namespace salvor
