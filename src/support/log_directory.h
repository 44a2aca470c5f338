// Where logs and crash files go. Normally the plug-in's own directory, as the platform maps
// it (on POSIX the per-user state directory: an installed library's folder is never
// written); where that is not writable, the working directory given to DllInitialize when
// there is one, else a per-user state directory. Without this a per-source log could never
// open.
#pragma once
#include <cstdint>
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

// The choice itself, for any directory of the plug-in's own files; every result ends in a
// separator.
WString ChooseLogDirectory(std::u16string_view ownFilesDirectory, const std::optional<WString>& workingDirectory);

// ChooseLogDirectory for this plug-in's own-files directory and the given working directory.
WString LogDirectory();

// A log kept in the mapped own-files directory that has grown past this many bytes is set
// aside when it is next opened: per-source logs accumulate over runs, and nothing else
// trims that per-user directory.
inline constexpr uint64_t kKeptLogLimit = uint64_t{16} << 20;
// Before a log is opened for appending: when it lies in that directory and is larger than
// `limit`, it becomes "<path>.old", replacing an earlier one. Elsewhere logs are left as
// they are.
void SetAsideLargeLog(const WString& path, uint64_t limit = kKeptLogLimit);

}  // namespace salvor
