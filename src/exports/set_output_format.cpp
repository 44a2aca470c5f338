#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"

using namespace salvor;

// "*.dmp" is kept as ".dmp"; a text shorter than two characters is not kept at all.
void SALVOR_CDECL SetOutputFormat(const char16_t* format) {
  try {
    const WString text(format);
    if (text.length() >= 2) {
      plugin::SetOutputFormat(text[0] == u'*' ? text.Mid(1) : text);
    } else {
      plugin::MarkOutputFormatGiven();
    }
  } catch (...) {
  }
}
