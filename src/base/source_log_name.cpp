/*
 * Builds a log's name from the handle and the source path's last component, measuring only the
 * stem; it touches no file.
 */
#include "base/source_log_name.h"

#include "platform/path.h"

namespace salvor {
namespace {

constexpr size_t kLongestStem = 35;
// 15 + 5 for "(...)" + 15 makes 35, so a shortened stem is exactly kLongestStem units.
constexpr size_t kKeptAtEachEnd = 15;

}  // namespace

WString SourceLogFileName(std::u16string_view handle, std::u16string_view sourcePath) {
  const os::PathParts parts = os::SplitPath(sourcePath);  // the drive and directories dropped
  const std::u16string_view stem = parts.name;
  const std::u16string_view extension = parts.extension;

  WString result(handle);
  result += u"_dspch_{";
  // A 35-unit stem stays whole; at 36 the middle six units drop out.
  if (stem.size() > kLongestStem) {
    result += stem.substr(0, kKeptAtEachEnd);
    result += u"(...)";
    result += stem.substr(stem.size() - kKeptAtEachEnd);
  } else {
    result += stem;
  }
  result += extension;
  result += u"}_unicode.log";
  return result;
}

}  // namespace salvor
