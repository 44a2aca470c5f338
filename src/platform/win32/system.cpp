// Machine facts: the system's own calls.
#include "platform/system.h"

#include <windows.h>

#include "platform/system_backend.h"
#include "platform/win32/wide.h"

namespace salvor::os {
namespace {

// The structure sizes the version text's fallback rule is written for.
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
static_assert(sizeof(OSVERSIONINFOW) == 276);

constexpr DWORD kBuffer = 4096;  // room the start-up block gives each text

// Runs a system call that fills a buffer and returns the text's length, or the size it needs when
// the buffer is too small. Zero means failure.
template <typename Call>
std::optional<std::u16string> TextOf(Call call) {
  wchar_t buffer[kBuffer];
  const DWORD n = call(buffer, kBuffer - 1);
  // Texts of up to 4094 characters pass; a result of 4095 or more is rejected because the buffer
  // then may not hold the text.
  if (n == 0 || n >= kBuffer - 1) return std::nullopt;
  return win32::FromWide(buffer, n);
}

}  // namespace

std::optional<uint64_t> MeasuredAvailablePageFile() {
  MEMORYSTATUSEX status{};
  // The system rejects the structure unless its size is filled in first.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return status.ullAvailPageFile;
}

std::optional<std::u16string> GetEnv(std::u16string_view name) {
  const std::wstring key = win32::ToWide(name);
  // The first call returns the size with the terminator, the second the length without it: for
  // "abc" needed is 4 and n is 3. A variable set to an empty text gives 1 and then 0, and so
  // yields an empty text, not nullopt.
  const DWORD needed = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD n = GetEnvironmentVariableW(key.c_str(), value.data(), needed);
  // The variable may have grown between the two calls; n is then the new required size and the
  // buffer holds no usable text.
  if (n >= needed) return std::nullopt;
  return win32::FromWide(value.data(), n);
}

bool SetEnv(std::u16string_view name, const std::optional<std::u16string>& value) {
  const std::wstring key = win32::ToWide(name);
  // No value removes the variable, while an empty text is passed on as a value.
  if (!value) return SetEnvironmentVariableW(key.c_str(), nullptr) != FALSE;
  const std::wstring text = win32::ToWide(*value);
  return SetEnvironmentVariableW(key.c_str(), text.c_str()) != FALSE;
}

std::optional<std::u16string> ComputerName() {
  wchar_t buffer[kBuffer];
  // On input this is the buffer's capacity, on success the name's length without the terminator.
  DWORD size = kBuffer - 1;
  if (!GetComputerNameW(buffer, &size)) return std::nullopt;
  return win32::FromWide(buffer, size);
}

std::optional<std::u16string> CurrentDirectory() {
  // This call and GetTempPathW take the size first, the other two directory calls take the buffer
  // first; the lambdas even that out.
  return TextOf([](wchar_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); });
}

std::optional<std::u16string> SystemDirectory() {
  return TextOf([](wchar_t* b, DWORD n) { return GetSystemDirectoryW(b, n); });
}

std::optional<std::u16string> WindowsDirectory() {
  return TextOf([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); });
}

std::optional<std::u16string> TempDirectory() {
  return TextOf([](wchar_t* b, DWORD n) { return GetTempPathW(n, b); });
}

std::optional<OsVersion> GetOsVersion() {
  OsVersion v;
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  // The system tells the two structures apart by the size field. The larger one is tried first,
  // and the smaller one only if that is refused, in which case the service pack numbers, suite
  // mask and product type stay unset.
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex))) {
    v.extended = true;
    v.servicePackMajor = ex.wServicePackMajor;
    v.servicePackMinor = ex.wServicePackMinor;
    v.suiteMask = ex.wSuiteMask;
    v.productType = ex.wProductType;
  } else {
    ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex))) return std::nullopt;
  }
  // These fields lie at the same offsets in both structures, so they can be read from ex whichever
  // call succeeded.
  v.major = ex.dwMajorVersion;
  v.minor = ex.dwMinorVersion;
  v.build = ex.dwBuildNumber;
  v.platformId = ex.dwPlatformId;
  v.csdVersion = win32::FromWide(ex.szCSDVersion);
  return v;
}

std::optional<std::u16string> RegistryProductType() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  constexpr DWORD kBytes = 80;
  // Registry text may be stored without a terminator. The 80 bytes hold 40 characters, and the
  // zeroed 41st element, which the query cannot write, ends the text.
  wchar_t buffer[kBytes / sizeof(wchar_t) + 1] = {};
  DWORD size = kBytes;
  const LONG result = RegQueryValueExW(key, L"ProductType", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || size > kBytes) return std::nullopt;
  return win32::FromWide(buffer);
}

// The key's presence alone is the answer, no value is read; failing to open it for whatever reason
// counts as absent.
bool RegistryHasHotfixQ246009() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

}  // namespace salvor::os
