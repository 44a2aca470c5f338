#include "records/s_corrupt.h"

#include "base/wformat.h"
#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

namespace {

void FreeContent(mCorrupt& plain) {
  for (BSTR* text : {&plain.caption, &plain.short_text, &plain.msg}) {
    SysFreeString(*text);
    *text = nullptr;
  }
}

}  // namespace

bool sCorrupt::Marshal(mCorrupt** out) {
  *out = MarshalNew<mCorrupt>(
      [&](mCorrupt& p) {
        p.caption = MarshalText(caption);
        p.short_text = MarshalText(short_text);
        p.msg = MarshalText(msg);
        p.percent = percent;
        p.show = show;
      },
      FreeContent);
  return *out != nullptr;
}

bool sCorrupt::FreeMarshaled(mCorrupt* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sCorrupt::Unmarshal(const mCorrupt* plain) {
  if (plain == nullptr) return true;
  caption = UnmarshalText(plain->caption);
  short_text = UnmarshalText(plain->short_text);
  msg = UnmarshalText(plain->msg);
  percent = plain->percent;
  show = plain->show;
  return true;
}

WString sCorrupt::ToString() const {
  return WFormat(u"caption=%s short_text=%s msg=%s percent=%d show=%d", caption, short_text, msg, percent, show);
}

}  // namespace salvor
