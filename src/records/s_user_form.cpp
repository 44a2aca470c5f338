#include "records/s_user_form.h"

#include "base/wformat.h"
#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

namespace {

void FreeContent(mUserForm& plain) {
  const size_t n = PlainCount(plain.controls, plain.controlsCount);
  for (size_t i = 0; i < n; ++i) sControl::FreeContent(plain.controls[i]);
  FreePlain(plain.controls);
  plain.controls = nullptr;
  plain.controlsCount = 0;
  SysFreeString(plain.stringParam);
  plain.stringParam = nullptr;
}

}  // namespace

bool sUserForm::Marshal(mUserForm** out) {
  *out = MarshalNew<mUserForm>(
      [&](mUserForm& p) {
        p.idDialog = idDialog;
        p.auxValue = auxValue;
        p.controls = AllocPlainArray<mControl>(controls.size());
        p.controlsCount = PlainSize(controls);
        for (size_t i = 0; i < controls.size(); ++i) controls[i].MarshalInto(p.controls[i]);
        p.stringParam = MarshalText(stringParam);
        p.numParam = numParam;
      },
      FreeContent);
  return *out != nullptr;
}

bool sUserForm::FreeMarshaled(mUserForm* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sUserForm::Unmarshal(const mUserForm* plain) {
  if (plain == nullptr) return true;
  idDialog = plain->idDialog;
  auxValue = plain->auxValue;
  const size_t n = PlainCount(plain->controls, plain->controlsCount);
  controls.resize(n);
  for (size_t i = 0; i < n; ++i) controls[i].UnmarshalFrom(plain->controls[i]);
  stringParam = UnmarshalText(plain->stringParam);
  numParam = plain->numParam;
  return true;
}

WString sUserForm::ToString() const {
  WString text = WFormat(u"idDialog=%x stringParam=%s numParam=%x\ncontrols\n", idDialog, stringParam,
                         static_cast<uint32_t>(numParam));
  for (const sControl& control : controls) {
    text += control.ToString().view();
    text += u'\n';
  }
  return text;
}

}  // namespace salvor
