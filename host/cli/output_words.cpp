/*
 * Puts a system error into a short clause that can follow a colon in a message. Codes with a
 * portable meaning get fixed words; others fall back to the system's own text, and to the bare
 * number when that text is empty. The FsError form wraps its code and takes the same path.
 */
#include "output_words.h"

#include <cctype>

namespace salvor::cli {

std::string ErrorWords(const std::error_code& error) {
  // Maps a system-specific code to its portable condition, so that one switch serves both errno
  // values and Windows codes.
  const std::error_condition condition = error.default_error_condition();
  if (condition.category() == std::generic_category()) {
    switch (static_cast<std::errc>(condition.value())) {
      case std::errc::permission_denied:
      case std::errc::operation_not_permitted: return "permission denied";
      case std::errc::no_such_file_or_directory: return "no such folder";
      case std::errc::not_a_directory: return "a part of the path is not a folder";
      case std::errc::read_only_file_system: return "read-only file system";
      case std::errc::no_space_on_device: return "no space left on device";
      case std::errc::filename_too_long: return "name too long";
      case std::errc::file_exists: return "a file of that name exists";
      default: break;
    }
  }
  // The system's own text, as a clause: "Disk quota exceeded." reads "disk quota exceeded".
  std::string words = error.message();
  while (!words.empty() && (words.back() == '.' || std::isspace(static_cast<unsigned char>(words.back())))) words.pop_back();
  if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
  return words.empty() ? "error " + std::to_string(error.value()) : words;
}

// The code must be read in the system category: there ENOENT or its Windows counterpart maps to
// no_such_file_or_directory above.
std::string ErrorWords(const os::FsError& error) {
  return ErrorWords(std::error_code(static_cast<int>(error.systemCode), std::system_category()));
}

}  // namespace salvor::cli
