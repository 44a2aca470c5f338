/*
 * Turns facts gathered beforehand into lines of text, one string per log line. It neither queries
 * the machine nor writes to the log, so the same facts and build strings give the same lines.
 */
#include "support/startup_blocks.h"

#include "base/wformat.h"

namespace salvor {
namespace {
constexpr char16_t kRule[] = u"====================================================";
}  // namespace

// The compiler fixes both values when it compiles this file; a build that reuses the compiled file
// keeps the older ones.
WString BuildDate() { return WString::FromUtf8(__DATE__); }
WString BuildTime() { return WString::FromUtf8(__TIME__); }

std::vector<WString> MachineInfoLines(const MachineFacts& facts, std::u16string_view buildDate,
                                      std::u16string_view buildTime) {
  std::vector<WString> lines;
  lines.emplace_back(u" ");
  lines.emplace_back(kRule);
  lines.emplace_back(u"============== LOGGER MACHINE INFO =================");
  lines.emplace_back(kRule);
  lines.push_back(WFormat(u"__DATE__ [%s]", buildDate));
  lines.push_back(WFormat(u"__TIME__ [%s]", buildTime));
  const os::SystemTime& t = facts.localNow;
  // Day comes before month: day 7 of month 3 starts as 07.03.
  const WString today = WFormat(u"%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute, t.second);
  lines.push_back(WFormat(u"Today is [%s]", today));
  // An absent fact drops its line, while a present but empty one prints []. The text goes in as an
  // argument, so a % in a path is printed as it stands.
  if (facts.currentDirectory) lines.push_back(WFormat(u"GetCurrentDirectory [%s]", *facts.currentDirectory));
  if (facts.systemDirectory) lines.push_back(WFormat(u"GetSystemDirectory [%s]", *facts.systemDirectory));
  if (facts.windowsDirectory) lines.push_back(WFormat(u"GetWindowsDirectory [%s]", *facts.windowsDirectory));
  if (facts.tempPath) lines.push_back(WFormat(u"GetTempPath [%s]", *facts.tempPath));
  // The doubled signs print as single ones, so the line starts with %BRELLICKTMP%.
  if (facts.brellickTmp) lines.push_back(WFormat(u"%%BRELLICKTMP%% [%s]", *facts.brellickTmp));
  if (facts.computerName) lines.push_back(WFormat(u"GetComputerName [%s]", *facts.computerName));
  if (facts.windowsVersion) lines.push_back(WFormat(u"GetWindowsVersion [%s]", *facts.windowsVersion));
  lines.emplace_back(kRule);
  return lines;
}

std::vector<WString> VersionInfoLines() {
  return {WString(kRule), WString(u"============== VERSION INFO ========================"), WString(kRule),
          WString(kRule)};
}

}  // namespace salvor
