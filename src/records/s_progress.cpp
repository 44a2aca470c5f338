/*
 * Converts a progress line to and from its plain form: the text becomes a BSTR that FreeContent
 * releases, and the numbers are copied.
 */
#include "records/s_progress.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

void sProgress::MarshalInto(mProgress& plain) {
  plain.action = MarshalText(action);
  plain.percent = percent;
  plain.type = type;
  plain.k = k;
}

void sProgress::FreeContent(mProgress& plain) {
  SysFreeString(plain.action);
  // Nulled so that a second FreeContent does no harm, as SysFreeString ignores null.
  plain.action = nullptr;
}

void sProgress::UnmarshalFrom(const mProgress& plain) {
  action = UnmarshalText(plain.action);
  percent = plain.percent;
  type = plain.type;
  k = plain.k;
}

WString sProgress::ToString() const {
  return WFormat(u"action=%s percent=%d type=%d k=%d", action, percent, type, k);
}

}  // namespace salvor
