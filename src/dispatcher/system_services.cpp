// Until the platform layer offers memory status, message boxes and system texts, these
// stand on what the code base already has.
#include "dispatcher/system_services.h"

#include <cstdio>

#include "platform/utf8.h"

namespace salvor::dispatch {

uint64_t AvailablePageFileBytes() { return ~0ull; }

void ShowMessageBox(const WString& caption, const WString& text) {
  std::fprintf(stderr, "%s\n%s\n", caption.ToUtf8().c_str(), text.ToUtf8().c_str());
}

WString AnsiToWide(std::string_view text) { return WString(Utf8ToUtf16(text)); }

WString LastErrorMessage() { return WString(); }

}  // namespace salvor::dispatch
