// The directory a recovery makes for a folder or volume node below its parent. The
// node's name is written as it is, its escaped characters as the characters they stand
// for; only when the output's file system refuses that name (a FAT or NTFS stick on
// Linux refuses ':' or '?') is it written in its Windows-safe spelling, and the log
// says so.
#pragma once
#include "base/wstring.h"

namespace salvor {

struct ChildDirectoryMade {
  WString path;  // parent + the component used + "\"
  bool made = false;  // false when it existed already or could not be made
};

// parent ends in '\'; name is the node's name (not yet one component).
ChildDirectoryMade MakeChildDirectory(const WString& parent, const WString& name);

}  // namespace salvor
