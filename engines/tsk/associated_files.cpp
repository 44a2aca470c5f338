/*
 * Works out the name of the segment that would follow the given one from its extension, and asks
 * the file system whether it is a regular file. An extension of no known pattern, or a number with
 * no successor of the same width, gives false.
 */
#include "associated_files.h"

#include <filesystem>

namespace salvor::tsk {

bool HasFurtherSegments(const std::string& filePath) {
  const auto dot = filePath.rfind('.');
  // A dot before the last slash belongs to a folder, as in "/a.b/disk".
  if (dot == std::string::npos || filePath.find('/', dot) != std::string::npos) return false;
  std::string next = filePath;
  const std::string ext = filePath.substr(dot + 1);
  auto digits = [](const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (ext.size() == 3 && digits(ext)) {
    int n = std::stoi(ext) + 1;
    if (n > 999) return false;
    std::string number = std::to_string(n);
    // Zeros keep the width: "009" becomes 10, then "010".
    next.replace(dot + 1, 3, std::string(3 - number.size(), '0') + number);
  } else if (ext.size() == 3 && (ext[0] == 'E' || ext[0] == 'e') && digits(ext.substr(1))) {
    int n = std::stoi(ext.substr(1)) + 1;
    if (n > 99) return false;
    std::string number = std::to_string(n);
    next.replace(dot + 2, 2, std::string(2 - number.size(), '0') + number);
  } else if (ext.size() == 2 && ext[0] >= 'a' && ext[0] <= 'z' && ext[1] >= 'a' && ext[1] < 'z') {
    next[dot + 2] = static_cast<char>(ext[1] + 1);
  } else {
    return false;
  }
  std::error_code ec;
  // With ec, a file system error gives false instead of an exception.
  return std::filesystem::is_regular_file(next, ec);
}

}  // namespace salvor::tsk
