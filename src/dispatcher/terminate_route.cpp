#include "dispatcher/terminate_route.h"

#include <cstdlib>

namespace salvor {
namespace {

[[noreturn]] void RouteToCrashHandler() {
  // abort raises SIGABRT, which the crash hook catches.
  std::abort();
}

}  // namespace

std::terminate_handler InstallTerminateRoute() { return std::set_terminate(RouteToCrashHandler); }

}  // namespace salvor
