/*
 * Converts a damage report to and from its plain structure. MarshalInto makes three BSTRs that the
 * plain structure then owns, and FreeContent releases them; percent and show are copied as they
 * are.
 */
#include "records/s_corrupt.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

void sCorrupt::MarshalInto(mCorrupt& plain) {
  plain.caption = MarshalText(caption);
  plain.short_text = MarshalText(short_text);
  plain.msg = MarshalText(msg);
  plain.percent = percent;
  plain.show = show;
}

void sCorrupt::FreeContent(mCorrupt& plain) {
  // The list holds the addresses of the members, so that the loop clears the structure's own
  // pointers and not copies.
  for (BSTR* text : {&plain.caption, &plain.short_text, &plain.msg}) {
    SysFreeString(*text);
    *text = nullptr;
  }
}

void sCorrupt::UnmarshalFrom(const mCorrupt& plain) {
  caption = UnmarshalText(plain.caption);
  short_text = UnmarshalText(plain.short_text);
  msg = UnmarshalText(plain.msg);
  percent = plain.percent;
  show = plain.show;
}

WString sCorrupt::ToString() const {
  return WFormat(u"caption=%s short_text=%s msg=%s percent=%d show=%d", caption, short_text, msg, percent, show);
}

}  // namespace salvor
