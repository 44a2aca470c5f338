#include "records/s_progress.h"

#include "base/wformat.h"
#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

namespace {

void FreeContent(mProgress& plain) {
  SysFreeString(plain.action);
  plain.action = nullptr;
}

}  // namespace

bool sProgress::Marshal(mProgress** out) {
  *out = MarshalNew<mProgress>(
      [&](mProgress& p) {
        p.action = MarshalText(action);
        p.percent = percent;
        p.type = type;
        p.k = k;
      },
      FreeContent);
  return *out != nullptr;
}

bool sProgress::FreeMarshaled(mProgress* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sProgress::Unmarshal(const mProgress* plain) {
  if (plain == nullptr) return true;
  action = UnmarshalText(plain->action);
  percent = plain->percent;
  type = plain->type;
  k = plain->k;
  return true;
}

WString sProgress::ToString() const {
  return WFormat(u"action=%s percent=%d type=%d k=%d", action, percent, type, k);
}

}  // namespace salvor
