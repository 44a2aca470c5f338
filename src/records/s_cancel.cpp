#include "records/s_cancel.h"

#include <cstdlib>
#include <new>

#include "base/wformat.h"

namespace salvor {

bool sCancel::Marshal(mCancel** out) {
  // Plain structures come from this module's heap and go back through FreeMarshaled.
  auto* plain = static_cast<mCancel*>(std::calloc(1, sizeof(mCancel)));
  if (plain == nullptr) throw std::bad_alloc();
  plain->stopRecover = stopRecover;
  plain->stopParse = stopParse;
  *out = plain;
  return *out != nullptr;
}

bool sCancel::FreeMarshaled(mCancel* plain) {
  std::free(plain);
  return true;
}

bool sCancel::Unmarshal(const mCancel* plain) {
  if (plain == nullptr) return true;
  stopRecover = plain->stopRecover;
  stopParse = plain->stopParse;
  return true;
}

WString sCancel::ToString() const {
  return WFormat(u"stopRecover=%d stopParse=%d", stopRecover, stopParse);
}

}  // namespace salvor
