// Facts about the machine and the process environment.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace salvor::os {

// Bytes of page file (commit) still available: GlobalMemoryStatusEx's ullAvailPageFile;
// POSIX: MemAvailable + SwapFree of /proc/meminfo. Null when unknown.
[[nodiscard]] std::optional<uint64_t> AvailablePageFile();
// Tests set a value that AvailablePageFile then returns; null ends the override.
void OverrideAvailablePageFile(std::optional<uint64_t> bytes);
// The POSIX formula on a /proc/meminfo text (kB lines); null when a field is missing.
std::optional<uint64_t> AvailablePageFileFromMeminfo(std::string_view meminfo);

// Null when the variable is not set.
[[nodiscard]] std::optional<std::u16string> GetEnv(std::u16string_view name);
// Null value removes the variable.
[[nodiscard]] bool SetEnv(std::u16string_view name, const std::optional<std::u16string>& value);

[[nodiscard]] std::optional<std::u16string> ComputerName();
[[nodiscard]] std::optional<std::u16string> CurrentDirectory();
// Windows' own directories; POSIX has none and reports null.
[[nodiscard]] std::optional<std::u16string> SystemDirectory();
[[nodiscard]] std::optional<std::u16string> WindowsDirectory();
// With its trailing separator, as GetTempPathW gives it (POSIX: $TMPDIR or /tmp).
[[nodiscard]] std::optional<std::u16string> TempDirectory();

// What GetVersionExW reports.
struct OsVersion {
  uint32_t major = 0, minor = 0, build = 0, platformId = 0;
  std::u16string csdVersion;  // the service-pack text
  bool extended = false;      // the fields below are known (OSVERSIONINFOEXW)
  uint16_t servicePackMajor = 0, servicePackMinor = 0;
  uint16_t suiteMask = 0;
  uint8_t productType = 0;
};
// POSIX: the kernel release's numbers as major.minor.build, platform id
// kPlatformIdPosix (no Windows platform), the service-pack text "sysname release".
inline constexpr uint32_t kPlatformIdPosix = 0x100;
[[nodiscard]] std::optional<OsVersion> GetOsVersion();

// The two registry facts the Windows version text reads (Windows only; POSIX: none).
// HKLM\SYSTEM\CurrentControlSet\Control\ProductOptions value "ProductType", read into
// 80 bytes: null when the key cannot be opened, the value cannot be read or is longer.
[[nodiscard]] std::optional<std::u16string> RegistryProductType();
// Whether HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Hotfix\Q246009 opens.
[[nodiscard]] bool RegistryHasHotfixQ246009();

}  // namespace salvor::os
