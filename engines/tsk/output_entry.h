// The entry a save makes in the output folder. The element's name is written as the file
// system spells it (escaped characters turned back); a name already taken gets the
// variant "name (k).ext"; a name the output's file system refuses (EINVAL, EILSEQ, EPERM:
// a FAT or NTFS stick on Linux) is written in its Windows-safe spelling instead, and the
// change is kept for the save's account. Nothing already there, a link included, is followed.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace salvor::tsk {

// Makes a new entry of that name in the output folder (relative to it, following no
// link): its descriptor (or 0 for an entry without one), or -1 with errno set; an
// existing entry must fail with EEXIST.
using MakeEntryFn = std::function<int(const std::string& name)>;

struct OutputEntry {
  int fd = -1;       // what make returned, -1 when nothing was made
  int error = 0;     // errno of the last failure when nothing was made
  std::string name;  // the name made (or last tried) in the folder
};

// `component` is one safe component, possibly with escaped characters.
OutputEntry CreateUniqueEntry(std::u16string_view component, const MakeEntryFn& make);

// What the thread's last CreateUniqueEntry changed of the name, in words ("" when
// nothing but a variant): a renaming is a fact of the save that must reach the user.
const std::u16string& LastRenaming();

}  // namespace salvor::tsk
