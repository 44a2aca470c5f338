/*
 * Loads the built plug-in as a module and asks for its icon groups by number, checking that the
 * expected ones hold two images and that the other numbers in the range hold none.
 */
#include <gtest/gtest.h>

#include <set>

#include "../../beside_the_test.h"
#include "base/wstring.h"
#include "platform/module.h"
#include "platform/module_resources.h"

namespace salvor {
namespace {

using testing_support::BesideTheTest;

// The groups the plug-in's resources hold: the 38 that GetIconList lists and 118.
std::set<int> HeldGroups() {
  std::set<int> ids = {116, 117, 118};
  for (int id = 101; id <= 114; ++id) ids.insert(id);
  for (int id = 119; id <= 124; ++id) ids.insert(id);
  for (int id = 127; id <= 142; ++id) ids.insert(id);
  return ids;
}

TEST(PluginIcons, EveryGroupLoadsFromTheModuleByIdentifier) {
  const os::ModuleHandle plugin = os::LoadModuleFromPath(BesideTheTest(u"" SALVOR_PLUGIN_FILE));
  ASSERT_NE(plugin, nullptr) << WString(os::LastModuleError()).ToUtf8();
  const std::set<int> held = HeldGroups();
  ASSERT_EQ(held.size(), 39u);
  // The range goes one past the held numbers at each end, so 100 and 143 must be empty, as must
  // the gaps at 115, 125 and 126.
  for (int id = 100; id <= 143; ++id) {
    SCOPED_TRACE(id);
    const int images = os::LoadIconGroupImages(plugin, id);
    if (held.count(id) != 0)
      EXPECT_EQ(images, 2);  // 16x16 and 32x32
    else
      EXPECT_EQ(images, 0);
  }
  os::UnloadModule(plugin);
}

}  // namespace
}  // namespace salvor
