/*
 * Converts a notice to and from its plain structure, where the description is a BSTR that
 * FreeContent releases.
 */
#include "records/s_notify.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

void sNotify::MarshalInto(mNotify& plain) {
  plain.description = MarshalText(description);
  plain.code = code;
  plain.type = type;
}

void sNotify::FreeContent(mNotify& plain) {
  SysFreeString(plain.description);
  plain.description = nullptr;
}

void sNotify::UnmarshalFrom(const mNotify& plain) {
  description = UnmarshalText(plain.description);
  code = plain.code;
  type = plain.type;
}

// Code and type print in hexadecimal without a prefix: code 26 reads 1a.
WString sNotify::ToString() const { return WFormat(u"description=%s, code=%x, type=%x", description, code, type); }

}  // namespace salvor
