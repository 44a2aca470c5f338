#include "support/directories.h"

#include <atomic>
#include <random>
#include <string>

#include "platform/file.h"

namespace salvor {

bool IsExistingDirectory(std::u16string_view path) { return !path.empty() && os::IsDirectory(path); }

bool CreateDirectories(std::u16string_view path) { return !path.empty() && os::CreateDirectories(path).ok(); }

bool IsWritableDirectory(std::u16string_view path) {
  if (!IsExistingDirectory(path)) return false;
  // A name no other probe of this or another process uses at the same moment.
  static std::atomic<uint32_t> sequence{std::random_device{}()};
  std::u16string probe(path);
  if (!EndsWithSeparator(probe)) probe += u'\\';
  probe += u"~salvor-write-probe-";
  for (uint32_t n = sequence.fetch_add(1); n != 0; n /= 16) probe += u"0123456789abcdef"[n % 16];
  probe += u".tmp";
  if (!os::File::Open(probe, os::FileAccess::Write, os::FileCreation::CreateNew, os::kShareNone)) return false;
  (void)os::RemoveFile(probe);  // writable either way; a probe that stays is named as ours
  return true;
}

bool EndsWithSeparator(std::u16string_view path) {
  return !path.empty() && (path.back() == u'\\' || path.back() == u'/');
}

}  // namespace salvor
