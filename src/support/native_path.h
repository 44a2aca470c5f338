// The system composes Windows-style paths; the file system of the machine gets them in
// its own form (a leading \\?\ dropped and \ read as / where / is the separator).
#pragma once
#include <filesystem>
#include <string_view>

namespace salvor {

std::filesystem::path NativePath(std::u16string_view path);

}  // namespace salvor
