// Where logs and crash files go. Normally the plug-in's own directory; where that is not
// writable (a system-wide install), the working directory given to DllInitialize when
// there is one, else a per-user state directory. Without this a per-source log could
// never open there.
#pragma once
#include <optional>
#include <string_view>

#include "base/wstring.h"

namespace salvor {

// The working directory given to DllInitialize ("given" once set).
void SetWorkingDirectory(std::u16string_view directory);
void ForgetWorkingDirectory();
std::optional<WString> GivenWorkingDirectory();

// %LOCALAPPDATA%\salvor\, else $XDG_STATE_HOME/salvor/, else $HOME/.local/state/salvor/;
// empty when none of the variables is set.
WString PerUserStateDirectory();

// The choice itself, for any plug-in directory; every result ends in a separator.
WString ChooseLogDirectory(std::u16string_view pluginDirectory, const std::optional<WString>& workingDirectory);

// ChooseLogDirectory for this plug-in's directory and the given working directory.
WString LogDirectory();

}  // namespace salvor
