// The machine and version blocks written at the top of every log opening. A fact the
// system could not give leaves its line out.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "base/wstring.h"
#include "platform/clock.h"

namespace salvor {

struct MachineFacts {
  os::SystemTime localNow{};
  std::optional<WString> currentDirectory, systemDirectory, windowsDirectory, tempPath;
  std::optional<WString> brellickTmp;  // the variable BRELLICKTMP, only when it is set
  std::optional<WString> computerName;
  std::optional<WString> windowsVersion;  // none when GetWindowsVersion gives false
};

// The date and time of this build, "Mmm dd yyyy" and "hh:mm:ss".
WString BuildDate();
WString BuildTime();

std::vector<WString> MachineInfoLines(const MachineFacts& facts, std::u16string_view buildDate,
                                      std::u16string_view buildTime);
std::vector<WString> VersionInfoLines();

// The facts of this machine now.
MachineFacts ReadMachineFacts();

}  // namespace salvor
