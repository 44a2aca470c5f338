#include "queries/standard_factory.h"

#include "base/wformat.h"
#include "queries/bubble_click_query.h"
#include "queries/cancel_query.h"
#include "queries/filter_query.h"
#include "queries/notify_query.h"
#include "queries/set_timeout_query.h"

namespace salvor {
namespace {

// Opening a source until the initialisation record exists: the dispatcher initialises
// its engines without a source, then returns the query to the host.
class InterimInitQuery : public xBaseQuery {
 public:
  InterimInitQuery() : xBaseQuery(1) {
    name = WString(u"qInit");
    SetState(abi::kControlAnswered);
  }
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

}  // namespace

xBaseQuery* StandardFactory::Create(uint32_t type, const void* record) {
  switch (type) {
    case 1: return new InterimInitQuery();
    case 3: return new qCancel(static_cast<const sCancel*>(record));
    case 4: return new qCancelInternal(static_cast<const sCancel*>(record));
    case 5: return new qFilter(record);
    case 43: return new qSetTimeout(record);
    case 66: return new qNotify(static_cast<const sNotify*>(record));
    case 70: return new qBubleClick();
    default: return UnknownTypeNotice(type);
  }
}

int32_t StandardFactory::CreateList(uint32_t, const void*, std::vector<xBaseQuery*>& list) {
  list.clear();
  return 0;
}

xBaseQuery* StandardFactory::UnknownTypeNotice(uint32_t type) {
  const sNotify notice(WFormat(u"Query with type %x not found", type), 3, 2);
  return new qNotify(&notice);
}

}  // namespace salvor
