// The entries libtsk makes up for exFAT's own structures: the allocation bitmap, the
// up-case table, the volume GUID, TexFAT's padding and the access control table are
// root entries of no file, which libtsk lists as files named "$ALLOC_BITMAP" and so on.
#pragma once
#include <tsk/libtsk.h>

namespace salvor::tsk {

// Whether the root entry `name` of an exFAT file system is one of those. The raw entry
// decides, not the name alone: a user's own file may be called "$UPCASE_TABLE".
bool IsExfatMetadataEntry(TSK_FS_INFO* fs, const TSK_FS_NAME* name);

}  // namespace salvor::tsk
