/*
 * Checks what the platform layer reports about the machine: memory, environment, directories and
 * version. Expectations split on OnWindows where POSIX has no counterpart and the functions return
 * no value. The page file override and the environment belong to the whole process, so the tests
 * that change them restore them at the end.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/path.h"
#include "test_paths.h"

namespace salvor::os {
namespace {

// Everything that doesn't report the POSIX platform id counts as Windows, Wine included.
bool OnWindows() { return GetOsVersion().value_or(OsVersion{}).platformId != kPlatformIdPosix; }

TEST(System, AvailablePageFileFormulaAndOverride) {
  const char* meminfo =
      "MemTotal:       16309412 kB\n"
      "MemFree:         1021852 kB\n"
      "MemAvailable:    9000000 kB\n"
      "SwapTotal:       2097148 kB\n"
      "SwapFree:        1000000 kB\n";
  // The result is MemAvailable plus SwapFree in bytes: (9000000 + 1000000) * 1024. The totals and
  // MemFree play no part.
  EXPECT_EQ(AvailablePageFileFromMeminfo(meminfo), 10000000ull * 1024);
  EXPECT_EQ(AvailablePageFileFromMeminfo("MemAvailable: 5 kB\n"), std::nullopt) << "no swap line";
  // The key must match up to its colon, so a longer name with the same start doesn't count.
  EXPECT_EQ(AvailablePageFileFromMeminfo("MemAvailableX: 5 kB\nSwapFree: 1 kB\n"), std::nullopt);
  // Line order and a missing final newline don't matter, and zero swap is a valid value, unlike an
  // absent line.
  EXPECT_EQ(AvailablePageFileFromMeminfo("SwapFree: 0 kB\nMemAvailable: 3 kB"), 3u * 1024);

  const auto measured = AvailablePageFile();
  ASSERT_TRUE(measured.has_value());
  EXPECT_GT(*measured, 0u);
  OverrideAvailablePageFile(12345);
  EXPECT_EQ(AvailablePageFile(), 12345u);
  OverrideAvailablePageFile(std::nullopt);
  // With the override gone the figure is measured again. It may have moved since the first
  // reading, so only the override value is ruled out.
  EXPECT_NE(AvailablePageFile(), 12345u);
}

TEST(System, EnvironmentVariables) {
  const std::u16string name = u"SALVOR_PLATFORM_TEST_VARIABLE";
  EXPECT_FALSE(GetEnv(name).has_value());
  ASSERT_TRUE(SetEnv(name, u"C:\\T \u00e9"));
  EXPECT_EQ(GetEnv(name), u"C:\\T \u00e9");
  // An empty value is still a set variable; only nullopt removes it.
  ASSERT_TRUE(SetEnv(name, u""));
  EXPECT_EQ(GetEnv(name), u"");
  ASSERT_TRUE(SetEnv(name, std::nullopt));
  EXPECT_FALSE(GetEnv(name).has_value());
}

TEST(System, MachineDirectoriesAndNames) {
  ASSERT_TRUE(ComputerName().has_value());
  EXPECT_FALSE(ComputerName()->empty());
  ASSERT_TRUE(CurrentDirectory().has_value());
  EXPECT_TRUE(IsDirectory(*CurrentDirectory()));
  const auto temp = TempDirectory();
  ASSERT_TRUE(temp.has_value());
  ASSERT_FALSE(temp->empty());
  EXPECT_TRUE(IsPathSeparator(temp->back())) << "with its trailing separator";
  EXPECT_TRUE(IsDirectory(*temp));
  if (OnWindows()) {
    ASSERT_TRUE(SystemDirectory().has_value());
    ASSERT_TRUE(WindowsDirectory().has_value());
    EXPECT_TRUE(IsDirectory(*SystemDirectory()));
    EXPECT_TRUE(IsDirectory(*WindowsDirectory()));
  } else {
    EXPECT_FALSE(SystemDirectory().has_value());
    EXPECT_FALSE(WindowsDirectory().has_value());
  }
}

TEST(System, VersionFactsAndRegistry) {
  const auto version = GetOsVersion();
  ASSERT_TRUE(version.has_value());
  EXPECT_GT(version->major, 0u);
  if (OnWindows()) {
    // Platform id 2 is the Win32 value for the NT family.
    EXPECT_EQ(version->platformId, 2u) << "every system this runs on is NT";
    EXPECT_TRUE(version->extended);
    EXPECT_NE(version->productType, 0);
    // Wine keeps ProductOptions like Windows does.
    const auto productType = RegistryProductType();
    ASSERT_TRUE(productType.has_value());
    EXPECT_FALSE(productType->empty());
  } else {
    EXPECT_FALSE(version->csdVersion.empty());
    EXPECT_FALSE(RegistryProductType().has_value());
    EXPECT_FALSE(RegistryHasHotfixQ246009());
  }
}

}  // namespace
}  // namespace salvor::os
