// The texts of a drive entry as both engines write them: the kind that starts the type
// text, and a narrow text cut to its field.
#pragma once
#include <cstddef>
#include <string>

namespace salvor::engine {

// The first word of a drive's type text; for a drive without a letter the device name
// follows after a blank ("HDD sda1").
inline constexpr const char* kDriveKindDisk = "HDD";
inline constexpr const char* kDriveKindCdrom = "CDROM";

// Zero-terminated within `size` bytes, cut where it does not fit.
void CopyDriveField(char* field, std::size_t size, const std::string& text);

}  // namespace salvor::engine
