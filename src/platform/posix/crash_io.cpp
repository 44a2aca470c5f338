// Crash-handler file output on raw system calls; paths are mapped and encoded into a
// buffer on the stack.
#include "platform/crash_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/path.h"
#include "platform/posix/crash_clock.h"
#include "platform/utf8_sink.h"

namespace salvor::os {
namespace {

constexpr size_t kMaxPath = 4096 * 3 + 1;  // 4095 UTF-16 units at most 3 bytes each

// The POSIX form of a path (see path.h), UTF-8, zero-terminated; false when too long.
bool MapPath(const char16_t* path, char (&out)[kMaxPath]) {
  if (path == nullptr) return false;
  const std::u16string_view view = WithoutLongPathPrefix(path);
  size_t used = 0;
  bool fits = true;
  EncodeUtf8(view, [&](char c) {
    if (used + 1 >= kMaxPath) {
      fits = false;
      return;
    }
    out[used++] = c == '\\' ? '/' : c;
  });
  out[used] = '\0';
  return fits;
}

std::atomic<bool> offsetCaptured{false};
std::atomic<long> utcOffsetSeconds{0};

}  // namespace

void posix::CaptureUtcOffsetForCrashes() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  utcOffsetSeconds = local.tm_gmtoff;
  offsetCaptured = true;
}

bool CrashCreateDirectory(const char16_t* path) {
  char native[kMaxPath];
  return MapPath(path, native) && mkdir(native, 0777) == 0;
}

CrashFile CrashCreateFile(const char16_t* path) {
  char native[kMaxPath];
  if (!MapPath(path, native)) return kNoCrashFile;
  const int fd = open(native, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? kNoCrashFile : fd;
}

bool CrashWriteFile(CrashFile file, const void* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(static_cast<int>(file), static_cast<const char*>(data) + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void CrashCloseFile(CrashFile file) {
  if (file != kNoCrashFile) close(static_cast<int>(file));
}

bool CallMiniDumpWriteDump(void* /*miniDumpWriteDump*/, CrashFile /*file*/, uint32_t /*dumpType*/,
                           const CrashInfo& /*crash*/) {
  errno = ENOSYS;
  return false;
}

SystemTime CrashLocalNow() {
  if (!offsetCaptured) posix::CaptureUtcOffsetForCrashes();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t seconds = static_cast<int64_t>(ts.tv_sec) + utcOffsetSeconds.load();
  const FileTime local = kFileTimeOf1970 + static_cast<uint64_t>(seconds) * 10000000ull +
                         static_cast<uint64_t>(ts.tv_nsec) / 100;
  SystemTime st{};
  (void)FileTimeToSystemTime(local, &st);  // refuses only times past the year 30827
  return st;
}

}  // namespace salvor::os
