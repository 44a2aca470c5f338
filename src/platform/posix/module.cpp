// Modules on the dynamic loader. A bare Windows module name maps to the shared object
// that stands for it: "kqdemo.dll" -> "libkqdemo.so". The search: a library already
// loaded under that soname; then the directory of the module holding this code (what
// a RUNPATH of $ORIGIN gives, done here because a sanitizer's dlopen interceptor hides
// the caller's RUNPATH from the loader); then the loader's own search.
#include "platform/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/posix/native_path.h"
#include "platform/utf8.h"

namespace salvor::os {
namespace {

// Static TLS: the plug-in is loaded with dlopen, and the leak checker's scan of dynamic
// TLS blocks of such modules crashes at exit on this system.
__attribute__((tls_model("initial-exec"))) thread_local std::string lastError;

void NoteError() {
  const char* text = dlerror();
  lastError = text != nullptr ? text : "unknown loader error";
}

bool EndsWithDll(std::u16string_view name) {
  if (name.size() < 4) return false;
  std::u16string_view tail = name.substr(name.size() - 4);
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return tail[0] == u'.' && lower(tail[1]) == u'd' && lower(tail[2]) == u'l' && lower(tail[3]) == u'l';
}

ModuleHandle Open(const std::string& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) NoteError();
  return handle;
}

std::u16string Absolute(const char* path) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved) != nullptr) return Utf8ToUtf16(resolved);
  return Utf8ToUtf16(path);
}

}  // namespace

ModuleHandle LoadModuleByName(std::u16string_view bareName) {
  if (EndsWithDll(bareName)) bareName.remove_suffix(4);
  if (bareName.empty()) {
    lastError = "empty module name";
    return nullptr;
  }
  const std::string file = "lib" + Utf16ToUtf8(bareName) + ".so";
  if (void* loaded = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) return loaded;
  const std::string here = Utf16ToUtf8(ModulePathOf(reinterpret_cast<const void*>(&LoadModuleByName)));
  const size_t slash = here.rfind('/');
  if (slash != std::string::npos) {
    const std::string beside = here.substr(0, slash + 1) + file;
    if (access(beside.c_str(), F_OK) == 0) return Open(beside);
  }
  return Open(file);
}

ModuleHandle LoadModuleFromPath(std::u16string_view path) {
  std::string file = posix::NativePath(path);
  // A path without a directory would make the loader search; a path names one file.
  if (file.find('/') == std::string::npos) file = "./" + file;
  return Open(file);
}

void UnloadModule(ModuleHandle module) {
  if (module != nullptr) dlclose(module);
}

void* FindSymbol(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  dlerror();
  void* symbol = dlsym(module, name);
  if (symbol == nullptr) NoteError();
  return symbol;
}

std::u16string LastModuleError() { return Utf8ToUtf16(lastError); }

std::u16string ModulePathOf(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr) return {};
  // The executable's entry has no name of its own.
  if (map->l_name == nullptr || map->l_name[0] == '\0') return ExecutablePath();
  return Absolute(map->l_name);
}

std::u16string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return Utf8ToUtf16(std::string_view(buffer, static_cast<size_t>(n)));
}

}  // namespace salvor::os
