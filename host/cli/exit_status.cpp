/*
 * Lays out the table of exit statuses as help text.
 */
#include "exit_status.h"

#include <cstdio>

#include "help_format.h"

namespace salvor::cli {

std::string ExitStatusHelp() {
  std::string text = "\nexit status:\n";
  for (const ExitStatusMeaning& row : kExitStatuses) {
    char number[16];
    // Two blanks and a five-column number fill the 7 columns that Wrapped indents by.
    std::snprintf(number, sizeof number, "  %-5d", row.status);
    text += number + Wrapped(row.meaning, 7, 80) + "\n";
  }
  return text;
}

}  // namespace salvor::cli
