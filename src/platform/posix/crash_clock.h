// The zone offset a crash handler's local time uses, taken while taking it is safe.
#pragma once

namespace salvor::os::posix {

void CaptureUtcOffsetForCrashes();

}  // namespace salvor::os::posix
