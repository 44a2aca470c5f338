#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "support/startup_blocks.h"
#include "support/windows_version.h"

namespace salvor {
namespace {

std::optional<WString> FromPath(const std::filesystem::path& path) {
  const std::u16string text = path.u16string();
  if (text.empty()) return std::nullopt;
  return WString(text);
}

}  // namespace

MachineFacts ReadMachineFacts() {
  MachineFacts facts;
  facts.localNow = os::LocalNow();
  std::error_code ec;
  const auto current = std::filesystem::current_path(ec);
  if (!ec) facts.currentDirectory = FromPath(current);
  const auto temp = std::filesystem::temp_directory_path(ec);
  if (!ec) facts.tempPath = FromPath(temp);
  if (const char* value = std::getenv("BRELLICKTMP")) facts.brellickTmp = WString::FromUtf8(value);
  WString version;
  if (GetWindowsVersion(version)) facts.windowsVersion = version;
  return facts;
}

}  // namespace salvor
