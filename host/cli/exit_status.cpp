#include "exit_status.h"

#include <cstdio>

namespace salvor::cli {

std::string ExitStatusHelp() {
  std::string text = "\nexit status:\n";
  for (const ExitStatusMeaning& row : kExitStatuses) {
    char number[16];
    std::snprintf(number, sizeof number, "  %-5d", row.status);
    text += number + std::string(row.meaning) + "\n";
  }
  return text;
}

}  // namespace salvor::cli
