#include "support/directories.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "support/native_path.h"

namespace salvor {

bool IsExistingDirectory(std::u16string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(NativePath(path), ec);
}

bool CreateDirectories(std::u16string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::path native = NativePath(path);
  std::filesystem::create_directories(native, ec);
  return std::filesystem::is_directory(native, ec);
}

bool IsWritableDirectory(std::u16string_view path) {
  if (!IsExistingDirectory(path)) return false;
  // A name no other probe of this or another process uses at the same moment.
  static std::atomic<uint32_t> sequence{std::random_device{}()};
  std::u16string probe(path);
  if (!EndsWithSeparator(probe)) probe += u'\\';
  probe += u"~salvor-write-probe-";
  for (uint32_t n = sequence.fetch_add(1); n != 0; n /= 16) probe += u"0123456789abcdef"[n % 16];
  probe += u".tmp";
  const std::filesystem::path native = NativePath(probe);
  bool created;
  {
    std::filebuf file;
    created = file.open(native, std::ios::out | std::ios::trunc | std::ios::binary) != nullptr;
  }
  if (!created) return false;
  std::error_code ec;
  std::filesystem::remove(native, ec);
  return true;
}

bool EndsWithSeparator(std::u16string_view path) {
  return !path.empty() && (path.back() == u'\\' || path.back() == u'/');
}

}  // namespace salvor
