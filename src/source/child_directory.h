// The directory a recovery makes for a folder or volume node below its parent. The
// component chosen for it is written as it is, its escaped characters as the characters
// they stand for; only when the output's file system refuses that name (a FAT or NTFS stick on
// Linux refuses ':' or '?') is it written in its Windows-safe spelling, and the log
// says so. Every other refusal is the output folder's rule (source/output_folder.h).
#pragma once
#include "base/wstring.h"
#include "source/output_folder.h"

namespace salvor {

class xTree;

struct ChildDirectoryMade {
  WString path;  // parent + the component used + "\"
  FolderOutcome outcome = FolderOutcome::Refused;
};

// parent ends in '\'; component is the one chosen for the node (source/output_names.h);
// folder and filesBelow as MakeOutputFolder takes them.
[[nodiscard]] ChildDirectoryMade MakeChildDirectory(const WString& parent, const WString& component, const xTree* folder,
                                                    const xTree* filesBelow);

}  // namespace salvor
