#include "shared/save_account.h"

#include <algorithm>

#include "platform/utf8.h"

namespace salvor::engine {
namespace {

struct LastSave {
  std::u16string path, reason;
};

LastSave& Last() {
  thread_local LastSave last;
  return last;
}

void CopyCut(const std::u16string& text, char16_t* to, int32_t chars) {
  if (to == nullptr || chars <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(chars) - 1);
  std::copy_n(text.data(), n, to);
  to[n] = 0;
}

}  // namespace

void ClearLastSave() {
  Last().path.clear();
  Last().reason.clear();
}

void NoteSavedPath(std::string_view hostPath) { Last().path = Utf8ToUtf16(hostPath); }

void NoteSaveReason(std::u16string reason) { Last().reason = std::move(reason); }

int32_t CopyLastSave(char16_t* path, int32_t pathChars, char16_t* reason, int32_t reasonChars) {
  CopyCut(Last().path, path, pathChars);
  CopyCut(Last().reason, reason, reasonChars);
  return static_cast<int32_t>(Last().path.size());
}

}  // namespace salvor::engine
