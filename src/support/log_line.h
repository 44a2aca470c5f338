// The two line forms of the log, stamped with the UTC time of day plus three hours. The
// hour is not reduced modulo 24, so 21:xx to 23:xx UTC read 24 to 26, as logs in the
// field always have.
#pragma once
#include <string_view>

#include "base/wstring.h"
#include "platform/clock.h"

namespace salvor {

enum class LogLineKind { Normal, Error };

WString FormatLogLine(LogLineKind kind, const os::SystemTime& utc, std::u16string_view text);

}  // namespace salvor
