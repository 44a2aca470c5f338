// BSTR: the system's own (oleaut32), so a host can free what the plug-in allocates.
#include "platform/bstr.h"

#include <windows.h>
#include <oleauto.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace salvor {

BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
  return reinterpret_cast<BSTR>(::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text), length));
}

void SysFreeString(BSTR b) { ::SysFreeString(reinterpret_cast<::BSTR>(b)); }

uint32_t SysStringLen(BSTR b) { return ::SysStringLen(reinterpret_cast<::BSTR>(b)); }

}  // namespace salvor
