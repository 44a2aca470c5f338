// Whether a folder name from a source can be a directory name on the file system the
// plug-in runs on. The answer comes from the file system itself: the name is created
// as a directory and removed again. Names come from damaged or hostile sources, so the
// probe happens only inside one private, empty directory of this process, never
// beside anything else: a name with a separator of either kind, ".", ".." and the
// empty name are refused without touching the disk, and whatever is found left in the
// probe directory is cleared before it could decide an answer. A name that the file
// system refuses (one Windows cannot hold, one longer than a component may be) is valid
// when its safe spelling, the one a recovery writes, is.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace salvor {

class FolderNameProbe {
 public:
  virtual ~FolderNameProbe() = default;
  virtual bool IsValidFolderName(std::u16string_view name) = 0;
};

// The lexical refusals alone (used when no probe directory can be made).
bool IsLexicallyValidFolderName(std::u16string_view name);

// The process's probe, made on first use below the plug-in's temporary directory
// (xGlobal::GetTempDirectory) and removed when the process ends. Safe to call from
// several threads.
FolderNameProbe& DefaultFolderNameProbe();

// A probe with its private directory below `baseDirectory` (tests); when none can be
// made there, it answers with the lexical rules alone.
std::unique_ptr<FolderNameProbe> MakeFolderNameProbe(std::u16string_view baseDirectory);
// Where a probe made by this module probes, as a system path (empty when it has no
// directory), for tests.
std::u16string ProbeDirectoryOf(const FolderNameProbe& probe);

}  // namespace salvor
