#include "dispatcher/terminate_route.h"

#include "platform/crash_hook.h"

namespace salvor {
namespace {

// The code by which a C++ exception is known to the system's crash handling.
constexpr uint32_t kCppExceptionCode = 0xE06D7363u;

[[noreturn]] void RouteToCrashHandler() { os::RaiseFatalError(kCppExceptionCode); }

}  // namespace

std::terminate_handler InstallTerminateRoute() { return std::set_terminate(RouteToCrashHandler); }

}  // namespace salvor
