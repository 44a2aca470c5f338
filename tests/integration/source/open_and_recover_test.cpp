// A host opens a source through PostQuery alone, answers the plug-in's question, sees
// the parse end and recovers the whole source into a dated folder; and a re-opening
// during a parse frees nothing the parse still uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../plugin_host_fixture.h"
#include "kit/plugin_host.h"
#include "kit/query_records.h"
#include "platform/module.h"
#include "records/s_init.h"
#include "records/s_obj_id.h"
#include "records/s_recover.h"
#include "records/s_user_form.h"

namespace salvor {
namespace {
namespace fs = std::filesystem;
using testing_support::DatedFolderIn;
using testing_support::FormOf;
using testing_support::Named;

class OpenAndRecover : public testing_support::PluginHostTest {};

const char* const kSource =
    "result 1\n"
    "element type=1 id=1 name=\"C:\"\n"
    "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
    "element type=4 id=3 parent=2 volume=1 size=5 name=\"a.txt\"\n"
    "element type=4 id=4 parent=0 volume=1 size=7 name=\"b.bin\"\n";

TEST_F(OpenAndRecover, TheOrphanQuestionThenTheParseThenTheWholeSourceIntoADatedFolder) {
  Open(kSource);
  const std::optional<kit::UserForm> question = WaitForForm(u"Do you want to search for orphaned folders?");
  ASSERT_TRUE(question);
  EXPECT_EQ(question->idDialog, 1u);
  ASSERT_EQ(question->controls.size(), 3u);
  EXPECT_EQ(question->controls[1].cmd, 132);
  EXPECT_EQ(question->controls[2].cmd, 131);
  EXPECT_EQ(host_.CountOfType(66), 0u);  // nothing else before the answer

  ASSERT_EQ(host_.Post(131, nullptr), 0);
  ASSERT_TRUE(WaitForName(u"qParseCompleate"));

  const std::string told = RecoverAll();
  ASSERT_EQ(told.rfind("Recovered 2 folders, 2 files into\n", 0), 0u) << told;

  const fs::path dated = DatedFolderIn(Out());
  EXPECT_EQ(dated.filename().string().rfind("Recovered backup.scn ", 0), 0u) << dated;
  EXPECT_EQ(fs::file_size(dated / "C" / "Docs" / "a.txt"), 5u);
  EXPECT_EQ(fs::file_size(dated / "C" / "b.bin"), 7u);
}

// A recovery asked for while the parse still runs waits for it, then recovers everything
// the parse found.
TEST_F(OpenAndRecover, ARecoveryPostedDuringTheParseRunsAfterIt) {
  Open(std::string(kSource) + "delay 1500\nelement type=4 id=9 parent=0 volume=1 size=3 name=\"late\"\n");
  ASSERT_TRUE(WaitForForm(u"Do you want to search"));
  ASSERT_EQ(host_.Post(132, nullptr), 0);
  ASSERT_TRUE(WaitForName(u"qProgressEx"));  // the parse has started
  const std::string told = RecoverAll();
  EXPECT_EQ(told.rfind("Recovered 2 folders, 3 files into\n", 0), 0u) << told;
  uint64_t parsed = 0, recovered = 0;
  for (const kit::QuerySnapshot& q : host_.Received()) {
    if (Named(q, u"qParseCompleate")) parsed = q.sequence;
    if (auto form = FormOf(q); form && form->controls[0].text.starts_with(u"Recovered ")) recovered = q.sequence;
  }
  EXPECT_NE(parsed, 0u);
  EXPECT_LT(parsed, recovered);
}

// The second opening cancels the parse that waits for the cancel byte and waits for it
// before it frees the tree, the hierarchy and the engines (the address sanitizer run
// would see a use after free otherwise).
TEST_F(OpenAndRecover, ReopeningDuringAParseFreesNothingThatTheParseStillUses) {
  Open(std::string(kSource) + "wait-cancel timeout=30000\nelement type=4 id=9 parent=0 volume=1 size=1 name=\"late\"\n");
  ASSERT_TRUE(WaitForForm(u"Do you want to search"));
  ASSERT_EQ(host_.Post(132, nullptr), 0);
  ASSERT_TRUE(WaitForName(u"qProgressEx"));  // the parse has started
  Open(kSource);                              // answered already: straight to a new parse
  ASSERT_TRUE(WaitForName(u"qParseCompleate"));

  // The drive form's answer during a parse takes the same road.
  testing_support::EnvironmentScenario env(
      folder_.Write("env.scn", "drive letter=E type=\"Fixed\" fs=NTFS size=100\n"
                               "drive letter=D type=\"Fixed\" fs=NTFS size=200\n"
                               "drive letter=N type=\"Network\" fs=NTFS size=300\n"));
  Open(std::string(kSource) + "wait-cancel timeout=30000\n");
  host_.WaitUntil([](const std::vector<kit::QuerySnapshot>&) { return false; }, 300);
  ASSERT_EQ(host_.Post(79, nullptr), 0);
  const std::optional<kit::UserForm> drives = WaitForForm(u"Select drive to scan");
  ASSERT_TRUE(drives);
  ASSERT_EQ(drives->controls.size(), 4u);
  const kit::TableEx& table = drives->controls[1].table;
  ASSERT_EQ(table.rows.size(), 2u);  // sorted, without the network drive
  EXPECT_EQ(WString(table.rows[0][1].text).ToUtf8(), "D");
  EXPECT_EQ(WString(table.rows[1][1].text).ToUtf8(), "E");
  EXPECT_EQ(drives->controls[3].cmdGUI, 8);

  sUserForm answer;
  answer.idDialog = 7;
  sControl text(kControlText);
  sControl chosen(kControlTable);
  chosen.table.header = {WString(u"Type"), WString(u"Name")};
  chosen.table.rows = {{sSimpleField(23), sSimpleField(WString(u"D"))}};
  chosen.table.selection = 0;
  answer.controls = {text, chosen};
  ASSERT_EQ(host_.Post(139, &answer), 0);
  // "D:" names no scenario: the new parse finds nothing.
  EXPECT_TRUE(WaitForName(u"qNodataToRecover"));

}

// The drive form marks a CD-ROM row 22 and others 23; the answer's tree root shows the
// chosen row's kind.
TEST_F(OpenAndRecover, TheTreeRootAfterTheDriveFormShowsTheChosenDrivesKind) {
  testing_support::EnvironmentScenario env(
      folder_.Write("env.scn", "drive letter=E type=\"CDROM\" fs=CDFS size=600\n"
                               "drive letter=D type=\"Fixed\" fs=NTFS size=200\n"));
  size_t answered = 0;
  for (const bool chooseCdRom : {true, false}) {
    SCOPED_TRACE(chooseCdRom ? "CD-ROM" : "fixed");
    ASSERT_EQ(host_.Post(79, nullptr), 0);
    std::optional<kit::UserForm> drives;
    while (!drives) {
      const std::optional<kit::QuerySnapshot> q = host_.WaitForType(37, 20000);
      ASSERT_TRUE(q);
      if (auto form = FormOf(*q); form && !form->controls.empty() && form->controls[0].text == u"Select drive to scan")
        drives = form;
    }
    const kit::TableEx& table = drives->controls[1].table;
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0][0].value, 23);  // D
    EXPECT_EQ(table.rows[1][0].value, 22);  // E
    const size_t row = chooseCdRom ? 1 : 0;

    sUserForm answer;
    answer.idDialog = 7;
    sControl chosen(kControlTable);
    chosen.table.header = {WString(u"Type"), WString(u"Name")};
    for (const auto& cells : table.rows)
      chosen.table.rows.push_back({sSimpleField(cells[0].value), sSimpleField(WString(cells[1].text))});
    chosen.table.selection = static_cast<int32_t>(row);
    answer.controls = {sControl(kControlText), chosen};
    ASSERT_EQ(host_.Post(139, &answer), 0);

    const std::optional<kit::QuerySnapshot> q = host_.WaitForType(33, 20000);
    ASSERT_TRUE(q);
    const auto* root = std::any_cast<kit::TreeRootAnswer>(&q->record);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->node.name, table.rows[row][1].text + u":");
    EXPECT_EQ(root->node.icon_id, chooseCdRom ? 22u : 23u);
    EXPECT_EQ(root->node.info.type_view, 16u);
    // "E:" and "D:" name no scenario: each opening ends with nothing to recover.
    ++answered;
    ASSERT_TRUE(host_.WaitUntil(
        [&](const std::vector<kit::QuerySnapshot>& all) {
          return static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const kit::QuerySnapshot& s) {
                   return Named(s, u"qNodataToRecover");
                 })) >= answered;
        },
        20000));
  }
}

}  // namespace
}  // namespace salvor
