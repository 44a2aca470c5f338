/*
 * Loads a small test module by full path and by bare name, then looks up symbols in it and asks
 * which module holds an address. TestModulePath finds the module beside the executable, and
 * ExpectIsTestModule proves a handle is the right one by calling an export. Loads are paired with
 * unloads, so one test's module doesn't linger into the next.
 */
#include "platform/module.h"

#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/utf8.h"

namespace salvor::os {
namespace {

using salvor::Utf16ToUtf8;

using AnswerFn = int (*)();
using AddressFn = const void* (*)();

// The test module is built beside the test executable.
std::u16string TestModulePath() {
  const std::u16string dir = ParentPath(ExecutablePath());
  // ParentPath drops the separator, so the character just after it in the executable's path is the
  // one to join with.
  const std::u16string sep = ExecutablePath().substr(dir.size(), 1);
  // The Windows name on Windows; its POSIX counterpart elsewhere.
  for (const char16_t* name : {u"platform_test_module.dll", u"libplatform_test_module.so"}) {
    std::u16string candidate = dir + sep + name;
    // Probes by really loading. The handle is released at once, and callers load the returned path
    // themselves.
    ModuleHandle probe = LoadModuleFromPath(candidate);
    if (probe != nullptr) {
      UnloadModule(probe);
      return candidate;
    }
  }
  return {};
}

// A failed ASSERT leaves only this helper, so the caller still goes on to UnloadModule, which
// accepts null.
void ExpectIsTestModule(ModuleHandle module) {
  ASSERT_NE(module, nullptr) << Utf16ToUtf8(LastModuleError());
  auto answer = reinterpret_cast<AnswerFn>(FindSymbol(module, "PlatformTestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(FindSymbol(module, "NoSuchExport"), nullptr);
}

TEST(Module, LoadsByFullPathAndFindsSymbols) {
  const std::u16string path = TestModulePath();
  ASSERT_FALSE(path.empty());
  ModuleHandle module = LoadModuleFromPath(path);
  ExpectIsTestModule(module);
  UnloadModule(module);
}

TEST(Module, LoadsByBareWindowsName) {
  // As LoadLibrary: the extension in any case, or none (".dll" is implied).
  for (const char16_t* name : {u"platform_test_module.dll", u"platform_test_module.DLL", u"platform_test_module"}) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    ModuleHandle module = LoadModuleByName(name);
    ExpectIsTestModule(module);
    UnloadModule(module);
  }
}

TEST(Module, BareNameFindsTheModuleAlreadyLoadedByPath) {
  ModuleHandle byPath = LoadModuleFromPath(TestModulePath());
  ModuleHandle byName = LoadModuleByName(u"platform_test_module.dll");
  EXPECT_NE(byPath, nullptr);
  // The loader must recognise the module by its name and hand back the same handle. Two loads were
  // made, so two unloads follow.
  EXPECT_EQ(byName, byPath);
  UnloadModule(byName);
  UnloadModule(byPath);
}

TEST(Module, MissingModulesAndNullHandles) {
  EXPECT_EQ(LoadModuleByName(u"salvor_no_such_module.dll"), nullptr);
  EXPECT_FALSE(LastModuleError().empty());
  EXPECT_EQ(LoadModuleFromPath(ParentPath(ExecutablePath()) + u"\\salvor_no_such_module.dll"), nullptr);
  EXPECT_EQ(FindSymbol(nullptr, "malloc"), nullptr) << "never a search of every module";
  UnloadModule(nullptr);
}

TEST(Module, PathOfTheModuleHoldingAnAddress) {
  const std::u16string path = TestModulePath();
  ModuleHandle module = LoadModuleFromPath(path);
  ASSERT_NE(module, nullptr);
  auto address = reinterpret_cast<AddressFn>(FindSymbol(module, "PlatformTestModuleAddress"));
  ASSERT_NE(address, nullptr);
  // The module's own path, not the executable's that called it.
  EXPECT_EQ(FileNameOf(ModulePathOf(address())), FileNameOf(path));
  EXPECT_EQ(ParentPath(ModulePathOf(address())), ParentPath(path));
  UnloadModule(module);

  // Static, so that it lies in the executable's own image; a local on the stack would belong to no
  // module.
  static int inTheExecutable = 0;
  EXPECT_EQ(ModulePathOf(&inTheExecutable), ExecutablePath());
  const std::u16string exe = FileNameOf(ExecutablePath());
  // Compares just the 13 characters of "unit_platform", leaving any extension open.
  EXPECT_EQ(exe.substr(0, 13), u"unit_platform");
}

}  // namespace
}  // namespace salvor::os
