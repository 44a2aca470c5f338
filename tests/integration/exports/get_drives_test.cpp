// The exported GetDrives as a host calls it: the host's records with handles made by
// the host's own string manager, assigned by the plug-in across the module boundary.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../beside_the_test.h"
#include "abi/drive_record.h"
#include "abi/plugin_exports.h"
#include "contract/drive_entry.h"
#include "kit/plugin_host.h"
#include "../../unit/source/scripted_engine_fixture.h"

namespace salvor {
namespace {
using namespace testing_support;

using testing_support::BesideTheTest;

TEST(GetDrivesExport, FillsTheHostsRecordsThroughTheEngine) {
  ScratchFolder folder;
  EnvironmentScenario env(folder.Write("env.txt",
                                       "drive letter=C type=\"Fixed\" fs=NTFS size=1234567\n"
                                       "drive letter=D type=\"CDROM\"\n"));
  kit::PluginHost host;
  ASSERT_TRUE(host.LoadEngine(ScriptedEngineFile("").u16string())) << WString(host.lastError()).ToUtf8();
  ASSERT_TRUE(host.LoadPlugin(BesideTheTest(u"" SALVOR_PLUGIN_FILE))) << WString(host.lastError()).ToUtf8();
  const auto getDrives = host.ExportAs<abi::GetDrivesFn>(abi::kExportGetDrives);
  ASSERT_NE(getDrives, nullptr);

  DriveRecord records[kMaxDriveEntries];
  for (DriveRecord& r : records) {
    r.kind = 9;
    r.name = WString(u"host text").Detach();
    r.fileSystem = WString().Detach();
    r.size = WString().Detach();
  }
  EXPECT_EQ(getDrives(records), 1);
  EXPECT_EQ(records[0].kind, kDriveOrdinary);
  EXPECT_EQ(std::u16string_view(records[0].name), u"C");
  EXPECT_EQ(std::u16string_view(records[0].fileSystem), u"NTFS");
  EXPECT_EQ(std::u16string_view(records[0].size), u"1 234 567");
  EXPECT_EQ(records[1].kind, kDriveCdRom);
  EXPECT_EQ(std::u16string_view(records[1].fileSystem), u"CDFS");
  EXPECT_EQ(records[2].kind, 9);
  EXPECT_EQ(std::u16string_view(records[2].name), u"host text");
  for (DriveRecord& r : records) {
    // The host releases what the plug-in assigned: the block's own manager frees it.
    WString::ReleaseRaw(r.name);
    WString::ReleaseRaw(r.fileSystem);
    WString::ReleaseRaw(r.size);
  }
}

}  // namespace
}  // namespace salvor
