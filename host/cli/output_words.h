// Why a file or folder cannot be written, in the words a user reads ("permission
// denied", "no such folder", "read-only file system" …), the same on both systems.
#pragma once
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/fs_result.h"

namespace salvor::cli {

std::string ErrorWords(const std::error_code& error);
// The same for a failed platform call.
std::string ErrorWords(const os::FsError& error);

}  // namespace salvor::cli
