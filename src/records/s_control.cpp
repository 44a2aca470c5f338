/*
 * Converts one control between the record and its plain structure. The table goes through its own
 * conversion, the text becomes a BSTR, and the rest is copied by value.
 */
#include "records/s_control.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

WString sControl::ToString() const {
  // The table and option are left out of the text.
  return WFormat(u"text=%s type=%d cmd=%x cmdGUI=%x defaultButton=%d", text, type, cmd, cmdGUI, defaultButton);
}

void sControl::MarshalInto(mControl& plain) {
  table.MarshalInto(plain.table);
  plain.text = MarshalText(text);
  plain.option = option;
  plain.type = type;
  plain.cmd = cmd;
  plain.cmdGUI = cmdGUI;
  plain.defaultButton = defaultButton;
}

void sControl::FreeContent(mControl& plain) {
  sTableEx::FreeContent(plain.table);
  SysFreeString(plain.text);
  // SysFreeString accepts null, so a repeated release of the text does nothing.
  plain.text = nullptr;
}

void sControl::UnmarshalFrom(const mControl& plain) {
  table.UnmarshalFrom(plain.table);
  text = UnmarshalText(plain.text);
  option = plain.option;
  type = plain.type;
  cmd = plain.cmd;
  cmdGUI = plain.cmdGUI;
  defaultButton = plain.defaultButton;
}

}  // namespace salvor
