// The name a save makes in the output folder: the element's own, else while taken its
// variants "name (k).ext"; a name the output's file system refuses (a FAT or NTFS stick
// on Linux) is made in its Windows-safe spelling instead, and the change is put in words
// for the save's account. What already stands there, a link included, is never touched.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace salvor::engine {

enum class NameTry {
  Made,     // the entry is made
  Taken,    // something of that name is there
  Refused,  // the file system takes no such name
  Failed,   // anything else: no other name is tried
};

// Tries to make one entry of that name in the folder.
using MakeNameFn = std::function<NameTry(const std::u16string& name)>;

struct UniqueName {
  bool made = false;
  std::u16string name;      // the name made, or the last one tried
  std::u16string renaming;  // what the folder's rules changed of the name ("" for a variant)
};

UniqueName MakeUniqueName(std::u16string_view name, const MakeNameFn& make);

}  // namespace salvor::engine
