// Where a module writes the files it keeps about itself: its logs, crash files and the
// probe that tests a directory for writing. Loading modules beside it is another matter
// (module.h) and stays with the module's own directory.
#pragma once
#include <string>
#include <string_view>

namespace salvor::os {

// Windows: `moduleDirectory` unchanged, as the product has always had it. POSIX: the
// per-user state directory, $XDG_STATE_HOME/salvor/ (an absolute XDG_STATE_HOME only),
// else ~/.local/state/salvor/, its missing levels made with mode 0700: an installed
// library's folder is never written. Empty when no home can be named.
[[nodiscard]] std::u16string OwnFilesDirectory(std::u16string_view moduleDirectory);

// Whether OwnFilesDirectory puts the files elsewhere than the module's directory. Logs kept
// in that per-user directory are bounded: nothing else ever trims it.
bool OwnFilesDirectoryIsMapped();

}  // namespace salvor::os
