// What the thread's last save did, shared with the other engines.
#pragma once
#include "shared/save_account.h"

namespace salvor::tsk {
using engine::AppendSaveReason;
using engine::ClearLastSave;
using engine::CopyLastSave;
using engine::CopyLastSaveDigest;
using engine::LastSaveUnreadBytes;
using engine::NoteSavedDigest;
using engine::NoteSavedPath;
using engine::NoteSaveReason;
using engine::NoteSaveUnreadBytes;
using engine::SaveHashing;
}  // namespace salvor::tsk
