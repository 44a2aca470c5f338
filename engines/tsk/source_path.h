// From the path the plug-in passes to the file the engine opens.
#pragma once
#include <string>
#include <string_view>

namespace salvor::tsk {

// A Windows-style path as the system composes it, for the file system here, by the
// platform layer's mapping: a leading "\\?\" is dropped and '\' becomes '/'.
std::string HostPath(std::u16string_view windowsStyle);

// The device a drive name from GetDrvList stands for ("HDD sda1", also with ":" or ":\"
// after it) -> "/dev/sda1"; empty when the text is no such name.
std::string DevicePathOfDriveName(std::u16string_view source);

// The file to open for a source: its device when it names a drive, else its host path.
std::string SourceFilePath(std::u16string_view source);

}  // namespace salvor::tsk
