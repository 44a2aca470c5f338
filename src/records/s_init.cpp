/*
 * Converts an open request to and from its plain structure. The source bytes and the file name are
 * allocated on the plain side and released by FreeContent; the flags are copied as bytes.
 */
#include "records/s_init.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

void sInit::MarshalInto(mInit& plain) {
  plain.data = MarshalBytes(data.span());
  plain.length = PlainSize(data);
  plain.fname = MarshalText(fname);
  plain.inContainer = inContainer;
  plain.openExisting = openExisting;
  plain.passValue = passValue;
  plain.silentMode = silentMode;
  plain.lastFlag = lastFlag;
}

void sInit::FreeContent(mInit& plain) {
  FreePlain(plain.data);
  plain.data = nullptr;
  // Cleared with the pointer, so that the pair keeps describing an empty buffer.
  plain.length = 0;
  SysFreeString(plain.fname);
  plain.fname = nullptr;
}

void sInit::UnmarshalFrom(const mInit& plain) {
  // A negative length counts as 0, like every plain length.
  if (plain.length > 0) data = UnmarshalBytes(plain.data, plain.length);
  // From here on the fields are replaced whether or not bytes came along.
  fname = UnmarshalText(plain.fname);
  inContainer = plain.inContainer;
  openExisting = plain.openExisting;
  passValue = plain.passValue;
  silentMode = plain.silentMode;
  lastFlag = plain.lastFlag;
}

WString sInit::ToString() const {
  // The data and lastFlag are not printed.
  return WFormat(u"fname=%s inContainer=%d openExisting=%d passValue=%d silentMode=%d", fname, inContainer,
                 openExisting, passValue, silentMode);
}

}  // namespace salvor
