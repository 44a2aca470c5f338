// salvor serve [SOURCE] [--port N] [--open] [--engine PATH]: the browse protocol in a
// browser. Declared as a row of the command table; it serves until Ctrl-C and returns the
// exit status.
#pragma once
#include "command_table.h"

namespace salvor::web {

void DeclareServe(CLI::App& command, cli::CommandRun& run);

}  // namespace salvor::web
