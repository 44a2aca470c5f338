/*
 * Takes Windows-style UTF-16 paths apart, converts them and measures them as text, without
 * touching the file system. Splitting rests on LastPathSeparator, so both slash kinds count
 * everywhere. PathFits compares the lengths PathUnits reports with the limits from
 * OutputPathLimits, first for the whole path, then for each component.
 */
#include "platform/path.h"

namespace salvor::os {

bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

size_t LastPathSeparator(std::u16string_view path) { return path.find_last_of(u"\\/"); }

PathParts SplitPath(std::u16string_view path) {
  PathParts parts;
  if (path.size() >= 2 && path[1] == u':') {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  const size_t sep = LastPathSeparator(path);
  if (sep != std::u16string_view::npos) {
    parts.directory = path.substr(0, sep + 1);
    path.remove_prefix(sep + 1);
  }
  // The directory is already cut off, so a dot in a folder name is not taken: "C:\a.b\c" has no
  // extension. ".profile" gives an empty name and the extension ".profile".
  const size_t dot = path.rfind(u'.');
  if (dot != std::u16string_view::npos) {
    parts.extension = path.substr(dot);
    path = path.substr(0, dot);
  }
  parts.name = path;
  return parts;
}

std::u16string ParentPath(std::u16string_view path) {
  const size_t sep = LastPathSeparator(path);
  return sep == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, sep));
}

std::u16string FileNameOf(std::u16string_view path) {
  const size_t sep = LastPathSeparator(path);
  return std::u16string(sep == std::u16string_view::npos ? path : path.substr(sep + 1));
}

std::u16string_view WithoutLongPathPrefix(std::u16string_view path) {
  constexpr std::u16string_view kLongPrefix = u"\\\\?\\";
  if (path.substr(0, kLongPrefix.size()) == kLongPrefix) path.remove_prefix(kLongPrefix.size());
  return path;
}

std::u16string ToPosixPath(std::u16string_view path) {
  std::u16string out(WithoutLongPathPrefix(path));
  for (char16_t& c : out) {
    if (c == u'\\') c = u'/';
  }
  return out;
}

bool PathFits(std::u16string_view path) {
  const PathLimits limits = OutputPathLimits();
  if (PathUnits(path) > limits.path) return false;
  path = WithoutLongPathPrefix(path);
  // Each pass drops one component and its separator; after a trailing separator nothing is left
  // and the loop ends.
  while (!path.empty()) {
    const size_t sep = path.find_first_of(u"\\/");
    if (PathUnits(path.substr(0, sep)) > limits.component) return false;
    if (sep == std::u16string_view::npos) break;
    path.remove_prefix(sep + 1);
  }
  return true;
}

}  // namespace salvor::os
