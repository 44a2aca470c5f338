/*
 * Builds one log line per call and keeps no state: UTC 22:05:09 with text abc gives "[25:05:09]
 * abc " and a newline.
 */
#include "support/log_line.h"

#include "base/wformat.h"

namespace salvor {

WString FormatLogLine(LogLineKind kind, const os::SystemTime& utc, std::u16string_view text) {
  const int hour = utc.hour + 3;
  if (kind == LogLineKind::Error)
    return WFormat(u"[%02d:%02d:%02d][ERROR] %s \n", hour, utc.minute, utc.second, text);
  return WFormat(u"[%02d:%02d:%02d] %s \n", hour, utc.minute, utc.second, text);
}

}  // namespace salvor
