// Loading modules (DLLs / shared objects) and finding their symbols.
#pragma once
#include <string>
#include <string_view>

namespace salvor::os {

using ModuleHandle = void*;

// By bare Windows name ("kqdemo.dll"), searched the system's way. POSIX maps the name:
// "kqdemo.dll" (or "kqdemo") -> "libkqdemo.so", and looks for a library already loaded
// under that soname, then beside the module holding this code, then where the loader
// searches.
[[nodiscard]] ModuleHandle LoadModuleByName(std::u16string_view bareName);
// By full path (Windows-style paths are mapped on POSIX).
[[nodiscard]] ModuleHandle LoadModuleFromPath(std::u16string_view path);
void UnloadModule(ModuleHandle module);
// Null module: null (never a search of every loaded module).
[[nodiscard]] void* FindSymbol(ModuleHandle module, const char* name);
// The last loader error in words, for logs and tests.
std::u16string LastModuleError();

// Full path of the module that contains `address` (the plug-in finds its own directory
// this way, not the host's). Empty when unknown.
[[nodiscard]] std::u16string ModulePathOf(const void* address);
[[nodiscard]] std::u16string ExecutablePath();

}  // namespace salvor::os
