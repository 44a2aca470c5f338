/*
 * Takes one snapshot of the machine for the machine block, asking the platform layer once for each
 * fact.
 */
#include "platform/system.h"
#include "support/startup_blocks.h"
#include "support/windows_version.h"

namespace salvor {
namespace {

// Keeps "no answer" apart from an empty string, since MachineInfoLines drops the first and prints
// the second.
std::optional<WString> Text(const std::optional<std::u16string>& value) {
  if (!value) return std::nullopt;
  return WString(*value);
}

}  // namespace

MachineFacts ReadMachineFacts() {
  MachineFacts facts;
  facts.localNow = os::LocalNow();
  facts.currentDirectory = Text(os::CurrentDirectory());
  facts.systemDirectory = Text(os::SystemDirectory());
  facts.windowsDirectory = Text(os::WindowsDirectory());
  facts.tempPath = Text(os::TempDirectory());
  facts.brellickTmp = Text(os::GetEnv(u"BRELLICKTMP"));
  facts.computerName = Text(os::ComputerName());
  WString version;
  if (GetWindowsVersion(version)) facts.windowsVersion = version;
  return facts;
}

}  // namespace salvor
