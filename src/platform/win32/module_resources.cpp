// Icon groups: FindResourceW(RT_GROUP_ICON), each member through RT_ICON and
// CreateIconFromResourceEx, and the group as a whole through LoadImageW.
#include "platform/module_resources.h"

#include <windows.h>

#include <cstring>

namespace salvor::os {
namespace {

#pragma pack(push, 2)
// One image in the group resource. Default alignment would pad these 14 bytes to 16 and put each
// entry after the first at the wrong offset.
struct GroupEntry {
  BYTE width;
  BYTE height;
  BYTE colors;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytesInResource;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupEntry) == 14);

// The pointer leads into the loaded module: it is not freed and is valid only while the module
// stays loaded. On a null from the first two steps *size is unchanged.
const BYTE* ResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type, DWORD* size) {
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr) return nullptr;
  *size = SizeofResource(module, found);
  return static_cast<const BYTE*>(LockResource(loaded));
}

}  // namespace

// All or nothing: the number of images if each one and the group as a whole load, otherwise 0.
int LoadIconGroupImages(ModuleHandle handle, int id) {
  HMODULE module = reinterpret_cast<HMODULE>(handle);
  DWORD groupSize = 0;
  const BYTE* group = ResourceBytes(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, &groupSize);
  if (group == nullptr || groupSize < 6) return 0;
  WORD count = 0;
  std::memcpy(&count, group + 4, sizeof count);
  // Six header bytes, with the count at offset 4, come before the entries: three images need 6 + 3
  // * 14 = 48 bytes. Without this check a wrong count would read past the resource.
  if (groupSize < 6 + count * sizeof(GroupEntry)) return 0;
  int loaded = 0;
  for (WORD i = 0; i < count; ++i) {
    GroupEntry entry;
    // Copied out because entries start at 6, 20, 34 and so on, which need not suit the alignment
    // of a DWORD.
    std::memcpy(&entry, group + 6 + i * sizeof(GroupEntry), sizeof entry);
    DWORD size = 0;
    const BYTE* bits = ResourceBytes(module, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3) /* RT_ICON */, &size);
    if (bits == nullptr) return 0;
    // The icon format writes 256 as 0. Zero without LR_DEFAULTSIZE asks for the image's own size,
    // so such entries load too.
    HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(bits), size, TRUE, 0x00030000, entry.width,
                                          entry.height, 0);
    if (icon == nullptr) return 0;
    DestroyIcon(icon);
    ++loaded;
  }
  // Here the system picks the member that best fits its default icon size. The icon is not shared,
  // so it must be destroyed.
  HANDLE whole = LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
  if (whole == nullptr) return 0;
  DestroyIcon(static_cast<HICON>(whole));
  return loaded;
}

}  // namespace salvor::os
