/*
 * Puts one line feed into a long text, keeping both halves whole and the backslash on the first
 * line.
 */
#include "source/long_path_break.h"

namespace salvor {

WString LongPathBreak(const WString& text) {
  if (text.length() <= 100) return text;
  const int32_t middle = text.length() / 2;
  const int32_t slash = text.Find(u"\\", middle);
  const int32_t cut = slash >= 0 ? slash + 1 : middle + 1;
  return text.Left(cut) + u"\n" + text.Mid(cut).view();
}

}  // namespace salvor
