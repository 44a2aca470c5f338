/*
 * Builds the name of a source's own log from the handle and the source's file name, cutting the
 * middle out of a long stem and keeping the extension whole.
 */
#include "support/source_log_name.h"

namespace salvor {
namespace {

constexpr size_t kLongestStem = 35;
constexpr size_t kKeptAtEachEnd = 15;

// The file name with its extension, without drive and directories.
std::u16string_view FileNameOf(std::u16string_view path) {
  const size_t cut = path.find_last_of(u"\\/:");
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

WString SourceLogFileName(std::u16string_view handle, std::u16string_view sourcePath) {
  const std::u16string_view name = FileNameOf(sourcePath);
  // The last dot splits the name: "a.tar.gz" gives "a.tar" and ".gz".
  const size_t dot = name.rfind(u'.');
  const std::u16string_view stem = dot == std::u16string_view::npos ? name : name.substr(0, dot);
  const std::u16string_view extension = dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot);

  WString result(handle);
  result += u"_dspch_{";
  // A stem of 36 characters becomes 15 + 5 + 15 = 35, so no stem part exceeds kLongestStem.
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
