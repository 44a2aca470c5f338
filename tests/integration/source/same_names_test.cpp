// Objects of one name in one folder, as a damaged or busy file system lists them (a live
// file and a deleted one of the same name; a file beside a folder of its name), names
// that are one on FAT, exFAT and NTFS (they differ in case, or in a character those
// cannot hold), and names Windows takes for devices: each is recovered to a file of its
// own, and the account names the file it is in, also when the engine writes the name
// it is handed over whatever is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "../account_events.h"
#include "../plugin_host_fixture.h"
#include "abi/query_types.h"
#include "platform/path.h"

namespace salvor {
namespace {
namespace fs = std::filesystem;
using namespace testing_support;

class SameNames : public PluginHostTest {};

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
  ASSERT_EQ(host_.Post(query_type::kSearchOrphaned, nullptr), 0);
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

// Each file of the source below has a size of its own, so a file on the disk tells
// whose content it holds.
struct NameCase {
  const char* source;   // its element line's name, as the scenario writes it
  uint64_t size;
  const char16_t* written;  // where it lands below the volume's folder, as the system spells the path
};

const NameCase kNames[] = {
    {"report.doc", 1, u"Docs\\report.doc"},
    {"report.doc", 2, u"Docs\\report (2).doc"},
    // One name where the case does not count.
    {"Case.txt", 3, u"Docs\\Case.txt"},
    {"case.txt", 4, u"Docs\\case (2).txt"},
    {"CASE.TXT", 5, u"Docs\\CASE (3).TXT"},
    // One name once written in the spelling a Windows name can hold.
    {"a:b.txt", 6, u"Docs\\a_b.txt"},
    {"a_b.txt", 7, u"Docs\\a_b (2).txt"},
    // A character kept escaped (Linux gets it as it is) is one with its safe spelling,
    // which is what a FAT or NTFS output on Linux is given.
    {"e\\uF03Af.txt", 8, u"Docs\\e\uF03Af.txt"},
    {"e_f.txt", 9, u"Docs\\e_f (2).txt"},
    // Devices on Windows, in any case and with any extension.
    {"CON", 10, u"Docs\\CON_"},
    {"nul.txt", 11, u"Docs\\nul_.txt"},
    {"aux.c", 12, u"Docs\\aux_.c"},
    {"com1.log", 13, u"Docs\\com1_.log"},
    {"Lpt9 .tar.gz", 14, u"Docs\\Lpt9_ .tar.gz"},
    // A folder Windows cannot hold, and two folders that are one without case.
    {"dir:with?colon/inside.txt", 15, u"dir_with_colon\\inside.txt"},
    {"docs/x.txt", 16, u"docs (2)\\x.txt"},
};

std::string NamesScenario() {
  std::string s =
      "result 1\n"
      "element type=1 id=1 name=\"C:\"\n"
      // Folders are listed newest first: "Docs" is written first and keeps its name.
      "element type=2 id=4 parent=0 volume=1 name=\"docs\"\n"
      "element type=2 id=3 parent=0 volume=1 name=\"dir:with?colon\"\n"
      "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n";
  int id = 10;
  for (const NameCase& c : kNames) {
    std::string name = c.source;
    int parent = 2;
    if (const size_t slash = name.find('/'); slash != std::string::npos) {
      parent = name.substr(0, slash) == "docs" ? 4 : 3;
      name = name.substr(slash + 1);
    }
    s += "element type=4 id=" + std::to_string(id++) + " parent=" + std::to_string(parent) +
         " volume=1 size=" + std::to_string(c.size) + " name=\"" + name + "\"\n";
  }
  // Every save as an engine that knows only the contract makes it: the element's name,
  // in the folder given, over whatever is there.
  return s + "save-default overwrite=1\n";
}

uintmax_t SizeOn(const std::u16string& systemPath) {
  std::error_code error;
  const uintmax_t size = fs::file_size(fs::path(os::DisplayPath(systemPath)), error);
  return error ? ~uintmax_t{0} : size;
}

// With and without the engine telling the path of each save.
class NamesAnEngineWritesAsHanded : public PluginHostTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string EngineVariant() const override { return GetParam(); }
};

TEST_P(NamesAnEngineWritesAsHanded, GiveEveryFileItsOwnAndTheAccountNamesIt) {
  AccountEvents account;
  ASSERT_TRUE(account.Listen(host_));
  OpenAndParse(NamesScenario());
  const std::string told = RecoverAll();
  ASSERT_EQ(told.rfind("Recovered 4 folders, " + std::to_string(std::size(kNames)) + " files into\n", 0), 0u) << told;
  const std::u16string volume = DatedFolderIn(Out()).u16string() + u"\\C\\";

  std::map<uint64_t, AccountRecord> bySize;
  for (const AccountRecord& e : account.OfKind(abi::kAccountFile)) bySize[e.size] = e;
  size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(DatedFolderIn(Out()) / "C")) entries += entry.is_regular_file();
  EXPECT_EQ(entries, std::size(kNames)) << "no file written over another";
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.source);
    const std::u16string path = volume + c.written;
    EXPECT_EQ(SizeOn(path), c.size) << "its own content under its own name";
    ASSERT_EQ(bySize.count(c.size), 1u);
    EXPECT_EQ(bySize[c.size].status, abi::kAccountRecovered);
    EXPECT_EQ(fs::path(bySize[c.size].output), fs::path(os::DisplayPath(path))) << "the account names the file written";
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, NamesAnEngineWritesAsHanded, ::testing::Values("", "without-KqLastSave"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(*info.param ? "WithoutTheSavedPath" : "TellingTheSavedPath");
                         });

// With external status strings the files go into the output folder itself, where the
// user's own files may stand: they take no file's name.
class NamesInTheUsersFolder : public PluginHostTest {
 protected:
  void TearDown() override {
    host_.UseExternStatusStrings(false);  // the process's setting: no test after this one inherits it
    PluginHostTest::TearDown();
  }
};

TEST_F(NamesInTheUsersFolder, AFileAlreadyThereKeepsItsName) {
  ASSERT_TRUE(host_.UseExternStatusStrings(true));
  OpenAndParse("result 1\n"
               "element type=1 id=1 name=\"C\"\n"
               "element type=4 id=2 parent=0 volume=1 size=5 name=\"Mine.txt\"\n"
               "save-default overwrite=1\n");
  fs::create_directories(Out() / "C");
  std::ofstream(Out() / "C" / "Mine.txt") << "the user's";
  ASSERT_EQ(RecoverAll().rfind("Recovered 1 folders, 1 files into\n", 0), 0u);

  std::ifstream kept(Out() / "C" / "Mine.txt");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "the user's");
  EXPECT_EQ(fs::file_size(Out() / "C" / "Mine (2).txt"), 5u);
}

}  // namespace
}  // namespace salvor
