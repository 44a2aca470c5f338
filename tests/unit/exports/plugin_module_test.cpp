#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../../beside_the_test.h"
#include "abi/product_exports.h"
#include "base/wstring.h"
#include "kit/plugin_host.h"
#include <cstdlib>

namespace salvor {
namespace {

using testing_support::BesideTheTest;

// The engine reads its environment through the C runtime it shares with this test.
void SetScriptedEnvironment(const std::string& scenario) {
  static std::string setting;
  setting = "SALVOR_SCRIPTED_ENV=" + scenario;
  putenv(setting.data());
}

TEST(PluginProductCode, IsZeroBeforeAndTheEnginesCodeAfterARegistration) {
  const std::string scenario = testing::TempDir() + "product_code_env.txt";
  std::ofstream(scenario) << "product-code 77\n";
  SetScriptedEnvironment(scenario);

  kit::PluginHost host;
  ASSERT_TRUE(host.LoadEngine(WString::FromUtf8(SALVOR_SCRIPTED_ENGINE).view()));
  ASSERT_TRUE(host.LoadPlugin(BesideTheTest(u"" SALVOR_PLUGIN_FILE))) << WString(host.lastError()).ToUtf8();
  const auto productCode = host.ExportAs<abi::GetProductCodeFn>(abi::kExportGetProductCode);
  ASSERT_NE(productCode, nullptr);
  EXPECT_EQ(productCode(), 0);
  host.DllInitialize(WString::FromUtf8(testing::TempDir()).view());
  ASSERT_EQ(host.Register(), 0);
  EXPECT_EQ(productCode(), 77);
  ASSERT_EQ(host.Unregister(), 0);
  EXPECT_EQ(productCode(), 77);  // kept for the module's life
}

TEST(PluginAssociatedFiles, AsksTheLoadedEngineAtEveryCall) {
  const std::string scenario = testing::TempDir() + "associated_env.txt";
  std::ofstream(scenario) << "associated 5\n";
  SetScriptedEnvironment(scenario);

  kit::PluginHost host;
  ASSERT_TRUE(host.LoadEngine(WString::FromUtf8(SALVOR_SCRIPTED_ENGINE).view()));
  ASSERT_TRUE(host.LoadPlugin(BesideTheTest(u"" SALVOR_PLUGIN_FILE))) << WString(host.lastError()).ToUtf8();
  const auto associated = host.ExportAs<abi::GetAssociatedFilesFn>(abi::kExportGetAssociatedFiles);
  ASSERT_NE(associated, nullptr);
  EXPECT_EQ(associated(u"C:\\images\\disk.dmp", nullptr), 5);
  std::ofstream(scenario) << "associated 0\n";
  EXPECT_EQ(associated(u"C:\\images\\disk.dmp", nullptr), 0);  // a new connector, the engine asked again
  EXPECT_EQ(associated(u"", nullptr), 0);
}

}  // namespace
}  // namespace salvor
