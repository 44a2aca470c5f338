// The entry a save makes in the output folder. The element's name is written as the file
// system spells it (escaped characters turned back); a name already taken gets the
// variant "name (k).ext"; a name the output's file system refuses (EINVAL, EILSEQ: a FAT
// or NTFS stick on Linux) is written in its Windows-safe spelling instead, and the change
// is kept for the save's account. Nothing already there, a link included, is followed.
#pragma once
#include <string>
#include <string_view>

namespace salvor::tsk {

// Makes a new entry at path: its descriptor (or 0 for an entry without one), or -1 with
// errno set; an existing entry must fail with EEXIST.
using MakeEntryFn = int (*)(const std::string& path);

// A new regular file opened for writing (O_EXCL, O_CLOEXEC).
int MakeNewFile(const std::string& path);

struct OutputEntry {
  int fd = -1;       // what make returned, -1 when nothing was made
  int error = 0;     // errno of the last failure when nothing was made
  std::string path;  // the path made (or last tried)
};

// `directory` ends in '/'; `component` is one safe component, possibly with escaped
// characters.
OutputEntry CreateUniqueEntry(const std::string& directory, std::u16string_view component,
                              MakeEntryFn make = MakeNewFile);

// What the thread's last CreateUniqueEntry changed of the name, in words ("" when
// nothing but a variant): a renaming is a fact of the save that must reach the user.
const std::u16string& LastRenaming();

}  // namespace salvor::tsk
