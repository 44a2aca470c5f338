// salvor serve where the build has no HTTP server (the i686 Windows build: Debian has no
// cpp-httplib for mingw): it says so.
#include <cstdio>

#include "exit_status.h"
#include "serve_command.h"

namespace salvor::web {

void DeclareServe(CLI::App& command, cli::CommandRun& run) {
  command.description("Not part of this build: it needs cpp-httplib (build natively).");
  command.allow_extras();
  run = [] {
    std::fprintf(stderr, "salvor: serve is not part of this build (it needs cpp-httplib: build natively)\n");
    return cli::kUsageError;
  };
}

}  // namespace salvor::web
