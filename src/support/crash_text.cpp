/*
 * Builds the crash handler's two file paths and its exception text by appending to a buffer the
 * caller passes in. Nothing is cleared first, so a buffer must arrive empty.
 */
#include "support/crash_text.h"

namespace salvor {

void ComposeCrashDumpPath(std::u16string_view directory, const os::SystemTime& t, CrashPath& path) {
  path.Append(directory);
  path.Append(u"crashdump_");
  path.AppendDecimal(t.year);
  path.Append(u".");
  // Padded to two digits, so month 3 gives "03" and the names sort by time.
  path.AppendDecimal(t.month, 2);
  path.Append(u".");
  path.AppendDecimal(t.day, 2);
  path.Append(u"_");
  path.AppendDecimal(t.hour, 2);
  path.Append(u".");
  path.AppendDecimal(t.minute, 2);
  path.Append(u".");
  path.AppendDecimal(t.second, 2);
  path.Append(u".dmp");
}

void ComposeDescriptionPath(std::u16string_view directory, CrashPath& path) {
  path.Append(directory);
  path.Append(u"excdesc.log");
}

void ComposeExceptionDescription(uint32_t code, uintptr_t address, uint32_t flags, CrashMessage& text) {
  text.Append(u"Exception:\nCode=0x");
  text.AppendHex(code, true);
  text.Append(u"\nAddress=0x");
  text.AppendHex(address, true);
  text.Append(u"\nFlags=0x");
  // Lower case, unlike the two values above: flags 0xAB end as "ab".
  text.AppendHex(flags, false);
}

}  // namespace salvor
