#include "shared/save_account.h"

#include <algorithm>
#include <optional>

#include "platform/utf8.h"
#include "shared/text_copy.h"

namespace salvor::engine {
namespace {

struct LastSave {
  std::u16string path, reason;
  std::optional<os::Sha256Digest> digest;
};

LastSave& Last() {
  thread_local LastSave last;
  return last;
}

}  // namespace

void ClearLastSave() {
  Last().path.clear();
  Last().reason.clear();
  Last().digest.reset();
}

void NoteSavedPath(std::string_view hostPath) { Last().path = Utf8ToUtf16(hostPath); }

void NoteSaveReason(std::u16string reason) { Last().reason = std::move(reason); }

void AppendSaveReason(const std::u16string& more) {
  std::u16string& reason = Last().reason;
  reason += (reason.empty() ? u"" : u"; ") + more;
}

void NoteSavedDigest(const os::Sha256Digest& digest) { Last().digest = digest; }

int32_t CopyLastSave(char16_t* path, int32_t pathChars, char16_t* reason, int32_t reasonChars) {
  CopyText(Last().reason, reason, reasonChars);
  return CopyText(Last().path, path, pathChars);
}

bool CopyLastSaveDigest(uint8_t* digest) {
  if (digest == nullptr || !Last().digest) return false;
  std::copy(Last().digest->begin(), Last().digest->end(), digest);
  return true;
}

}  // namespace salvor::engine
