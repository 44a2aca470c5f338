// The names a recovery writes, folder by folder. The plug-in, not the parse engine,
// chooses every one: a name is unique in its folder as FAT, exFAT and NTFS compare names
// (without case, and in the safe spelling that a file system refusing the name is given),
// so an engine that writes the name it is handed, replacing what is there, still writes
// each object to a file of its own, whatever file system the output is.
#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/wstring.h"

namespace salvor {

class xTree;

class OutputNames {
 public:
  // The component `node` is written under in `directory` (a path ending in '\', spelled
  // as the recovery composes it): `component` (one safe component) when no other object
  // of the folder has that name, else the first "name (k).ext" free. In a folder this
  // recovery did not make, an entry already on the disk takes a file's name too (a
  // folder is written into the folder of its name there). The same node asking again
  // in the same folder gets the same answer.
  WString Claim(const WString& directory, const xTree* node, const WString& component);
  // `directory` is new, made by this recovery: nothing is in it but what it claims.
  void Made(const WString& directory);
  // Nothing more will be written into `directory`: its names are let go.
  void Forget(const WString& directory);
  void Clear();

 private:
  struct Folder {
    bool made = false;
    std::unordered_set<std::u16string> taken;  // the names' comparison keys
    std::unordered_map<const xTree*, std::u16string> claimed;
    // Per name asked for, the variant to try next: a folder of thousands of files of
    // one name costs one look per file, not one per earlier file.
    std::unordered_map<std::u16string, int> nextVariant;
  };
  std::unordered_map<std::u16string, Folder> folders_;
};

}  // namespace salvor
