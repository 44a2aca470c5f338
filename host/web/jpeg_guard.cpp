/*
 * Puts our handlers into libjpeg, so that a fatal error, a refusal or too many scans leaves its
 * reason in guard.message and jumps to the caller's setjmp, which must have been called by then.
 */
#include "jpeg_guard.h"

#include <cstring>

namespace salvor::web {
namespace {

[[noreturn]] void JpegFailed(j_common_ptr info) {
  // Valid because errors is the first member of JpegGuard, so both share one address.
  auto* guard = reinterpret_cast<JpegGuard*>(info->err);
  (*info->err->format_message)(info, guard->message);
  std::longjmp(guard->jump, 1);
}

void JpegMessage(j_common_ptr info, int level) {
  // A negative level is a warning; trace messages are dropped.
  if (level < 0) ++info->err->num_warnings;
}

void JpegProgressed(j_common_ptr info) {
  auto* guard = reinterpret_cast<JpegGuard*>(info->err);
  if (guard->decompressing != nullptr && guard->decompressing->input_scan_number > kMostJpegScans) {
    std::snprintf(guard->message, sizeof guard->message, "the picture has more than %d scans", kMostJpegScans);
    std::longjmp(guard->jump, 1);
  }
}

}  // namespace

void InstallGuard(JpegGuard& guard, jpeg_common_struct& info) {
  // jpeg_std_error fills in the default handlers, so our own must be set after it.
  info.err = jpeg_std_error(&guard.errors);
  guard.errors.error_exit = JpegFailed;
  guard.errors.emit_message = JpegMessage;
  guard.progress.progress_monitor = JpegProgressed;
}

void JpegRefuse(JpegGuard& guard, const char* message) {
  std::snprintf(guard.message, sizeof guard.message, "%s", message);
  std::longjmp(guard.jump, 1);
}

}  // namespace salvor::web
