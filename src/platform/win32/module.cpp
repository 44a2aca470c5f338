// Modules: LoadLibraryW, GetProcAddress, GetModuleHandleExW / GetModuleFileNameW.
#include "platform/module.h"

#include <windows.h>

#include <vector>

#include "platform/error.h"
#include "platform/win32/wide.h"

namespace salvor::os {
namespace {

// Keeps the code of the last failed load or symbol lookup on this thread, out of reach of later
// system calls. Success does not clear it, so ask LastModuleError only after a failure and on the
// same thread.
thread_local DWORD lastError = 0;

ModuleHandle Load(std::u16string_view name) {
  const std::wstring wide = win32::ToWide(name);
  HMODULE module = LoadLibraryW(wide.c_str());
  if (module == nullptr) lastError = GetLastError();
  return reinterpret_cast<ModuleHandle>(module);
}

// GetModuleFileNameW cuts long paths without saying so but by filling the buffer.
std::u16string FileNameOf(HMODULE module) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // On success n leaves out the terminator and is below the buffer size; n equal to the size
    // means the path was cut.
    if (n < buffer.size()) return win32::FromWide(buffer.data(), n);
    // The sizes double from 261 through 522 up to 33408, which is more than the longest path
    // Windows allows; if even that is filled, the answer is empty.
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

ModuleHandle LoadModuleByName(std::u16string_view bareName) { return Load(bareName); }

ModuleHandle LoadModuleFromPath(std::u16string_view path) { return Load(path); }

void UnloadModule(ModuleHandle module) {
  // Drops one reference: a module loaded twice stays until its second unload. Pointers from
  // FindSymbol are invalid once it is gone.
  if (module != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(module));
}

void* FindSymbol(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  FARPROC proc = GetProcAddress(reinterpret_cast<HMODULE>(module), name);
  if (proc == nullptr) lastError = GetLastError();
  return reinterpret_cast<void*>(proc);
}

std::u16string LastModuleError() {
  std::u16string text = SystemErrorMessage(lastError);
  // With no system text for the code the number stands in, as in "error 126".
  return text.empty() ? u"error " + win32::FromWide(std::to_wstring(lastError).c_str()) : text;
}

std::u16string ModulePathOf(const void* address) {
  HMODULE module = nullptr;
  // FROM_ADDRESS makes the name argument an address inside the module. UNCHANGED_REFCOUNT takes no
  // reference, so no FreeLibrary is owed.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    return {};
  }
  return FileNameOf(module);
}

// A null module means the process's executable, even when this code runs inside a DLL.
std::u16string ExecutablePath() { return FileNameOf(nullptr); }

}  // namespace salvor::os
