// OLE Automation strings. Windows: the system's (oleaut32). POSIX: the same layout of
// our own (32-bit byte length in front, terminating zero character).
#pragma once
#include <cstdint>

namespace salvor {

using BSTR = char16_t*;

[[nodiscard]] BSTR SysAllocStringLen(const char16_t* text, uint32_t length);  // null text: uninitialised room
void SysFreeString(BSTR b);                                     // accepts null
uint32_t SysStringLen(BSTR b);                                  // characters; 0 for null

}  // namespace salvor
