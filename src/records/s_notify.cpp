#include "records/s_notify.h"

#include <cstdlib>
#include <new>

#include "base/bstr.h"
#include "base/wformat.h"

namespace salvor {

bool sNotify::Marshal(mNotify** out) {
  auto* plain = static_cast<mNotify*>(std::calloc(1, sizeof(mNotify)));
  if (plain == nullptr) throw std::bad_alloc();
  // The whole stored length goes out, embedded zeros included; a failed allocation
  // leaves the half-filled structure to the caller's handler, as for every record.
  plain->description = AllocBstr(description.view());
  plain->code = code;
  plain->type = type;
  *out = plain;
  return *out != nullptr;
}

bool sNotify::FreeMarshaled(mNotify* plain) {
  if (plain == nullptr) return true;
  SysFreeString(plain->description);
  std::free(plain);
  return true;
}

bool sNotify::Unmarshal(const mNotify* plain) {
  if (plain == nullptr) return true;
  description = TextOfBstr(plain->description);
  code = plain->code;
  type = plain->type;
  return true;
}

WString sNotify::ToString() const {
  return WFormat(u"description=%s, code=%x, type=%x", description, code, type);
}

}  // namespace salvor
