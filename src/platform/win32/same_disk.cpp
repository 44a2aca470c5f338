#include "platform/same_disk.h"

#include <windows.h>
#include <winioctl.h>

#include <cwctype>
#include <set>

#include "platform/win32/wide.h"

namespace salvor::os {
namespace {

using win32::ToWide;

// The disks a volume ("\\.\C:") lies on; empty when the system does not say.
std::set<DWORD> DisksOfVolume(const std::wstring& volume) {
  std::set<DWORD> disks;
  HANDLE handle = CreateFileW(volume.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return disks;
  // Room for a volume spread over a few disks.
  union {
    VOLUME_DISK_EXTENTS extents;
    unsigned char room[sizeof(VOLUME_DISK_EXTENTS) + 15 * sizeof(DISK_EXTENT)];
  } answer{};
  DWORD got = 0;
  if (DeviceIoControl(handle, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &answer, sizeof answer, &got, nullptr))
    for (DWORD i = 0; i < answer.extents.NumberOfDiskExtents && i < 16; ++i)
      disks.insert(answer.extents.Extents[i].DiskNumber);
  CloseHandle(handle);
  return disks;
}

// "C:\" for a folder on C:; empty when the system does not say.
std::wstring VolumeRootOf(const std::wstring& path) {
  wchar_t root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH)) return std::wstring();
  return root;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  for (size_t i = 0; prefix[i] != 0; ++i)
    if (i >= text.size() || std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  return true;
}

}  // namespace

bool FolderLiesOnSource(std::u16string_view folder, std::u16string_view source, const DeviceTables&) {
  const std::wstring root = VolumeRootOf(ToWide(folder));
  if (root.size() < 2 || root[1] != L':') return false;
  const std::wstring wanted = ToWide(source);
  // A drive by letter ("\\.\D:", "D:", "D:\"): the same volume.
  std::wstring letter = StartsWithNoCase(wanted, L"\\\\.\\") ? wanted.substr(4) : wanted;
  if (letter.size() >= 2 && letter[1] == L':' && (letter.size() == 2 || letter == letter.substr(0, 2) + L"\\"))
    return std::towlower(letter[0]) == std::towlower(root[0]);
  // A whole disk ("\\.\PhysicalDrive1"): any volume on it.
  constexpr const wchar_t* kDisk = L"\\\\.\\PhysicalDrive";
  if (StartsWithNoCase(wanted, kDisk)) {
    const std::wstring number = wanted.substr(wcslen(kDisk));
    if (number.empty() || number.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
    return DisksOfVolume(L"\\\\.\\" + root.substr(0, 2)).count(static_cast<DWORD>(std::wcstoul(number.c_str(), nullptr, 10))) != 0;
  }
  // An image file: a volume mounted from it is not told apart here.
  return false;
}

bool FolderLiesOnSource(std::u16string_view folder, std::u16string_view source) {
  return FolderLiesOnSource(folder, source, DeviceTables{});
}

}  // namespace salvor::os
