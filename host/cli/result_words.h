// What FileRecover's result codes mean, in words, and the exit status for each.
#pragma once
#include <cstdint>
#include <string>

namespace salvor::cli {

struct Outcome {
  int exitStatus;
  std::string words;
};

// The whole-source recovery codes 0, -2, -3, -20 and -1000; any other code is named as
// unexpected, with its number.
Outcome RecoverOutcome(int32_t code);

}  // namespace salvor::cli
