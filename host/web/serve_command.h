// salvor serve [SOURCE] [--port N] [--open] [--engine PATH]: the browse protocol in a
// browser. Takes the words after "serve", serves until Ctrl-C and returns the exit status.
#pragma once
#include <string>
#include <vector>

namespace salvor::web {

int RunServe(const std::vector<std::string>& words);

}  // namespace salvor::web
