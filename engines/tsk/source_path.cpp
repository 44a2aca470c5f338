/*
 * Turns the plug-in's source text into a path to open: it is tried as a drive name first, and text
 * that is none goes through the host path mapping.
 */
#include "source_path.h"

#include "drive_list.h"
#include "platform/path.h"
#include "platform/utf8.h"

namespace salvor::tsk {

std::string HostPath(std::u16string_view path) { return Utf16ToUtf8(os::ToPosixPath(path)); }

// Strips all trailing colons and backslashes, then looks for a drive kind followed by a space.
std::string DevicePathOfDriveName(std::u16string_view source) {
  while (!source.empty() && (source.back() == u'\\' || source.back() == u':')) source.remove_suffix(1);
  const std::string text = Utf16ToUtf8(source);
  for (const char* kind : {kDriveKindDisk, kDriveKindCdrom}) {
    const std::string prefix = std::string(kind) + " ";
    if (!text.starts_with(prefix)) continue;
    const std::string device = text.substr(prefix.size());
    // Checked before the text is joined to /dev/; on refusal SourceFilePath takes the source as a
    // host path.
    if (!IsPlainDeviceName(device)) return {};
    return "/dev/" + device;
  }
  return {};
}

std::string SourceFilePath(std::u16string_view source) {
  std::string device = DevicePathOfDriveName(source);
  return device.empty() ? HostPath(source) : device;
}

}  // namespace salvor::tsk
