// g++ exceptions are not structured exceptions: one that nothing catches would end the
// process without passing the crash handler. The route sends std::terminate there.
#pragma once
#include <exception>

namespace salvor {

// Installs the route; returns the handler it replaced.
std::terminate_handler InstallTerminateRoute();

}  // namespace salvor
