/*
 * Gathers the outcome of a save in a thread-local record that the save's steps fill and the copy
 * functions read afterwards. The reading must therefore happen on the thread that saved, before
 * its next ClearLastSave. Only the hashing switch is shared by all threads.
 */
#include "shared/save_account.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/utf8.h"
#include "shared/text_copy.h"

namespace salvor::engine {
namespace {

struct LastSave {
  std::u16string path, reason;
  std::optional<os::Sha256Digest> digest;
  uint64_t unreadBytes = 0;
};

std::atomic<bool> hashing{true};

LastSave& Last() {
  thread_local LastSave last;
  return last;
}

}  // namespace

void ClearLastSave() {
  Last().path.clear();
  Last().reason.clear();
  Last().digest.reset();
  Last().unreadBytes = 0;
}

void NoteSavedPath(std::string_view hostPath) { Last().path = Utf8ToUtf16(hostPath); }

void NoteSaveReason(std::u16string reason) { Last().reason = std::move(reason); }

void AppendSaveReason(const std::u16string& more) {
  std::u16string& reason = Last().reason;
  // Without a ClearLastSave first, this would append to the reason of the previous save on this
  // thread.
  reason += (reason.empty() ? u"" : u"; ") + more;
}

void NoteSavedDigest(const os::Sha256Digest& digest) { Last().digest = digest; }

void NoteSaveUnreadBytes(uint64_t bytes) { Last().unreadBytes = bytes; }

uint64_t LastSaveUnreadBytes() { return Last().unreadBytes; }

int32_t CopyLastSave(char16_t* path, int32_t pathChars, char16_t* reason, int32_t reasonChars) {
  CopyText(Last().reason, reason, reasonChars);
  // Only the path's full length is returned, so a caller cannot tell from it that the reason was
  // cut.
  return CopyText(Last().path, path, pathChars);
}

bool CopyLastSaveDigest(uint8_t* digest) {
  // On false the caller's buffer is left as it was.
  if (digest == nullptr || !Last().digest) return false;
  std::copy(Last().digest->begin(), Last().digest->end(), digest);
  return true;
}

void SetSaveHashing(bool on) { hashing = on; }

bool SaveHashing() { return hashing; }

}  // namespace salvor::engine
