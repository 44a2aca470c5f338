// The preview file: the one file the last preview had the parse engine write, in a
// directory private to this process below the platform's temporary directory. Reading,
// deleting and replacing it happen under one lock, so that two item-data requests never
// delete each other's file while it is read.
#pragma once
#include "base/wstring.h"
#include "platform/sync.h"

namespace salvor::preview {

os::RecursiveLock& FileLock();

// The private directory with its trailing separator, made on first use; empty when it
// cannot be made. Call with the lock held.
WString Directory();
// Directory() followed by the node name made one safe component.
WString PathFor(const WString& directory, const WString& nodeName);

// The path of the last preview file; empty at load. Call with the lock held.
WString CurrentPath();
void SetCurrentPath(const WString& path);

// Deletes the last preview file (the path stays); takes the lock. The source's opening
// calls it too.
void DeleteCurrentFile();
// Deletes the last preview file and the directory, which the next preview makes again;
// the closing calls it, so that no process leaves its directory behind.
void RemoveDirectory();

}  // namespace salvor::preview
