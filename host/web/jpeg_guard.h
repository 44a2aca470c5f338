// libjpeg reports a fatal error by calling back, never returning: the guard turns that
// into a longjmp to the caller's setjmp, keeps the library's words, counts warnings (a
// picture cut short, damaged data) instead of printing them, and stops a decode that
// takes more progressive scans than kMostJpegScans (each is a pass over the whole picture).
#pragma once
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <csetjmp>

namespace salvor::web {

inline constexpr int kMostJpegScans = 100;

// Owned by the caller of the function that calls setjmp: after a longjmp nothing it holds
// is read from a register of that function.
struct JpegGuard {
  jpeg_error_mgr errors;  // first: the library hands back a pointer to it
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  j_decompress_ptr decompressing;
};

void InstallGuard(JpegGuard& guard, jpeg_common_struct& info);
// Ends the decode with `message` as the library's own words.
[[noreturn]] void JpegRefuse(JpegGuard& guard, const char* message);

}  // namespace salvor::web
