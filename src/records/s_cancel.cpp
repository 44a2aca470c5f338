/*
 * Copies the two cancel flags to and from the plain structure as bytes, so a nonzero value other
 * than 1 survives.
 */
#include "records/s_cancel.h"

#include "base/wformat.h"

namespace salvor {

void sCancel::MarshalInto(mCancel& plain) {
  plain.stopRecover = stopRecover;
  plain.stopParse = stopParse;
}

void sCancel::UnmarshalFrom(const mCancel& plain) {
  stopRecover = plain.stopRecover;
  stopParse = plain.stopParse;
}

WString sCancel::ToString() const { return WFormat(u"stopRecover=%d stopParse=%d", stopRecover, stopParse); }

}  // namespace salvor
