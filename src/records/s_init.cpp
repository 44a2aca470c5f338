#include "records/s_init.h"

#include "base/wformat.h"
#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

namespace {

void FreeContent(mInit& plain) {
  FreePlain(plain.data);
  plain.data = nullptr;
  plain.length = 0;
  SysFreeString(plain.fname);
  plain.fname = nullptr;
}

}  // namespace

bool sInit::Marshal(mInit** out) {
  *out = MarshalNew<mInit>(
      [&](mInit& p) {
        p.data = MarshalBytes(data);
        p.length = PlainSize(data);
        p.fname = MarshalText(fname);
        p.inContainer = inContainer;
        p.openExisting = openExisting;
        p.passValue = passValue;
        p.silentMode = silentMode;
        p.lastFlag = lastFlag;
      },
      FreeContent);
  return *out != nullptr;
}

bool sInit::FreeMarshaled(mInit* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sInit::Unmarshal(const mInit* plain) {
  if (plain == nullptr) return true;
  // A negative length counts as 0, like every plain length.
  if (plain->length > 0) data = UnmarshalBytes(plain->data, plain->length);
  fname = UnmarshalText(plain->fname);
  inContainer = plain->inContainer;
  openExisting = plain->openExisting;
  passValue = plain->passValue;
  silentMode = plain->silentMode;
  lastFlag = plain->lastFlag;
  return true;
}

WString sInit::ToString() const {
  return WFormat(u"fname=%s inContainer=%d openExisting=%d passValue=%d silentMode=%d", fname, inContainer,
                 openExisting, passValue, silentMode);
}

}  // namespace salvor
