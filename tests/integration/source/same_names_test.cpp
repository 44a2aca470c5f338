// Objects of one name in one folder, as a damaged or busy file system lists them (a live
// file and a deleted one of the same name; a file beside a folder of its name): each is
// recovered, none takes another's place.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "../plugin_host_fixture.h"

namespace salvor {
namespace {
namespace fs = std::filesystem;
using testing_support::DatedFolderIn;

class SameNames : public testing_support::PluginHostTest {};

TEST_F(SameNames, EveryFileIsRecoveredBesideTheOthersOfItsName) {
  Open("result 1\n"
       "element type=1 id=1 name=\"C:\"\n"
       "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
       "element type=4 id=3 parent=2 volume=1 size=5 name=\"report.doc\"\n"
       "element type=4 id=4 parent=2 volume=1 size=9 name=\"report.doc\" attributes=\"DELETED\"\n"
       "element type=4 id=5 parent=0 volume=1 size=3 name=\"notes\"\n"
       "element type=2 id=6 parent=0 volume=1 name=\"notes\"\n"
       "element type=4 id=7 parent=6 volume=1 size=4 name=\"inside.txt\"\n");
  ASSERT_TRUE(WaitForForm(u"Do you want to search for orphaned folders?"));
  ASSERT_EQ(host_.Post(131, nullptr), 0);
  ASSERT_TRUE(WaitForName(u"qParseCompleate"));

  const std::string told = RecoverAll();
  ASSERT_EQ(told.rfind("Recovered 3 folders, 4 files into\n", 0), 0u) << told;

  const fs::path dated = DatedFolderIn(Out());
  const fs::path docs = dated / "C" / "Docs";
  std::set<uintmax_t> reports;
  for (const char* name : {"report.doc", "report (2).doc"}) {
    ASSERT_TRUE(fs::is_regular_file(docs / name)) << name;
    reports.insert(fs::file_size(docs / name));
  }
  EXPECT_EQ(reports, (std::set<uintmax_t>{5, 9})) << "both contents, each once";
  // Folders are written first: the folder keeps the name, the file takes the variant.
  EXPECT_EQ(fs::file_size(dated / "C" / "notes" / "inside.txt"), 4u);
  EXPECT_EQ(fs::file_size(dated / "C" / "notes (2)"), 3u);
}

}  // namespace
}  // namespace salvor
