/*
 * Converts a form to and from its plain form and renders it as text. The plain form owns one BSTR
 * and an array of plain controls, and each control fills, frees and reads its own element.
 */
#include "records/s_user_form.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

void sUserForm::MarshalInto(mUserForm& plain) {
  plain.idDialog = idDialog;
  plain.auxValue = auxValue;
  plain.controls = AllocPlainArray<mControl>(controls.size());
  plain.controlsCount = PlainSize(controls);
  for (size_t i = 0; i < controls.size(); ++i) controls[i].MarshalInto(plain.controls[i]);
  plain.stringParam = MarshalText(stringParam);
  plain.numParam = numParam;
}

void sUserForm::FreeContent(mUserForm& plain) {
  const size_t n = PlainCount(plain.controls, plain.controlsCount);
  // A control releases what it owns before the array that holds it goes.
  for (size_t i = 0; i < n; ++i) sControl::FreeContent(plain.controls[i]);
  FreePlain(plain.controls);
  plain.controls = nullptr;
  plain.controlsCount = 0;
  SysFreeString(plain.stringParam);
  plain.stringParam = nullptr;
}

void sUserForm::UnmarshalFrom(const mUserForm& plain) {
  idDialog = plain.idDialog;
  auxValue = plain.auxValue;
  const size_t n = PlainCount(plain.controls, plain.controlsCount);
  // Gives the record exactly the incoming number of controls before they are read in place.
  controls.resize(n);
  for (size_t i = 0; i < n; ++i) controls[i].UnmarshalFrom(plain.controls[i]);
  stringParam = UnmarshalText(plain.stringParam);
  numParam = plain.numParam;
}

WString sUserForm::ToString() const {
  // numParam is shown by its low 32 bits: 0x100000002 appears as 2.
  WString text = WFormat(u"idDialog=%x stringParam=%s numParam=%x\ncontrols\n", idDialog, stringParam,
                         static_cast<uint32_t>(numParam));
  for (const sControl& control : controls) {
    text += control.ToString().view();
    text += u'\n';
  }
  return text;
}

}  // namespace salvor
