// The common library beside the plug-in: loaded by full path from the plug-in's own
// directory, it exports Initialize and nothing else the plug-in looks for.
#include <gtest/gtest.h>

#include <filesystem>

#include "abi/callconv.h"
#include "platform/module.h"
#include "platform/utf8.h"

namespace {
namespace fs = std::filesystem;

typedef int32_t(SALVOR_CDECL* InitializeFn)(int32_t);

TEST(CommonLibrary, ExportsInitializeBesideThePlugIn) {
  const bool windows = fs::path::preferred_separator == L'\\';
  const fs::path bin = fs::path(salvor::os::ExecutablePath()).parent_path();  // the plug-in is built here too
  const fs::path library = bin / (windows ? "brcmn.dll" : "libbrcmn.so");
  ASSERT_TRUE(fs::exists(bin / (windows ? "salvor.dll" : "libsalvor.so")));
  salvor::os::ModuleHandle module = salvor::os::LoadModuleFromPath(library.u16string());
  ASSERT_NE(module, nullptr) << salvor::Utf16ToUtf8(salvor::os::LastModuleError());
  auto initialize = reinterpret_cast<InitializeFn>(salvor::os::FindSymbol(module, "Initialize"));
  ASSERT_NE(initialize, nullptr);
  EXPECT_EQ(initialize(24 + 256), 1);
  EXPECT_EQ(initialize(0 + 256), 1);
  EXPECT_EQ(salvor::os::FindSymbol(module, "RunUGParse"), nullptr);
  salvor::os::UnloadModule(module);
}

}  // namespace
