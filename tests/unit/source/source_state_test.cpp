// What the backup dispatcher keeps between sources: the kind of drive last chosen in
// the drive form, which the tree root shows, and the preview file, which a reset of the
// source state and the closing delete.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "abi/query_types.h"
#include "handlers/bak_factory.h"
#include "platform/file.h"
#include "queries/tree_root_query.h"
#include "records/s_init.h"
#include "records/s_user_form.h"
#include "source/bak_dispetcher.h"
#include "source/preview_file.h"
#include "source_fixture.h"

namespace salvor {
namespace {
using namespace testing_support;

struct Released {
  void operator()(xBaseQuery* query) const { query->Release(); }
};
using QueryPtr = std::unique_ptr<xBaseQuery, Released>;

class SourceState : public ::testing::Test {
 protected:
  // Closing frees the factory and the engines, as the host's unregistering does.
  void TearDown() override { dispatcher_.Close(); }
  // The drive form's answer: one row per (Type cell, name), `selected` chosen.
  int32_t AnswerDriveForm(const std::vector<std::pair<int32_t, const char16_t*>>& rows, int32_t selected) {
    sUserForm form;
    form.idDialog = 7;
    sControl table(kControlTable);
    table.table.header = {WString(u"Type"), WString(u"Name")};
    for (const auto& [type, name] : rows) table.table.rows.push_back({sSimpleField(type), sSimpleField(WString(name))});
    table.table.selection = selected;
    form.controls = {sControl(kControlText), table};
    QueryPtr answer(xBakFactory().Create(139, &form));
    return dispatcher_.HandleControl(139, answer.get());
  }
  sNodeInfo TreeRoot() {
    const WString path(u"C:\\images\\disk.dmp");
    QueryPtr root(xBakFactory().Create(33, &path));
    root->Execute(nullptr);
    return dynamic_cast<xRootInfo&>(*root).node;
  }
  // A file standing for the last preview, registered as such.
  WString PlantPreviewFile(const char16_t* name) {
    const WString path = preview::PathFor(preview::Directory(), WString(name));
    os::Result<os::File> file = os::File::Open(path.view(), os::FileAccess::Write, os::FileCreation::CreateAlways);
    EXPECT_TRUE(file && file->Write("preview", 7) && file->Close());
    preview::SetCurrentPath(path);
    return path;
  }

  ScratchLog log_;
  SourceRecorder* recorder_ = new SourceRecorder();  // the dispatcher owns its factory
  xBakDispetcher dispatcher_{recorder_, nullptr, 0};
};

TEST_F(SourceState, TheTreeRootShowsTheKindOfTheDriveChosenLast) {
  SetChosenDriveWasCdRom(false);
  sNodeInfo root = TreeRoot();
  EXPECT_EQ(root.icon_id, 23u);
  EXPECT_EQ(root.info.type_view, 16u);
  EXPECT_EQ(root.name.ToUtf8(), "disk.dmp");

  const struct {
    const char* name;
    int32_t typeCell;
    int32_t selected;
    int32_t result;
    uint32_t icon;  // of the tree root afterwards
  } kCases[] = {
      {"a CD-ROM row", 22, 1, 0, 22},
      {"no row chosen keeps what was remembered", 23, -1, -1, 22},
      {"another kind", 23, 1, 0, 23},
      {"a row beyond the table", 22, 5, -1, 23},
      {"a CD-ROM row again", 22, 1, 0, 22},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnswerDriveForm({{23, u"C"}, {c.typeCell, u"E"}}, c.selected), c.result);
    root = TreeRoot();
    EXPECT_EQ(root.icon_id, c.icon);
    EXPECT_EQ(root.info.type_view, 16u);
  }
  // The answer posted the tree root for the chosen drive and the re-initialisation.
  bool posted33 = false, posted2 = false;
  for (const PostedQuery& q : recorder_->Take()) {
    posted33 = posted33 || q.type == query_type::kTreeRoot;
    posted2 = posted2 || q.type == query_type::kReinit;
  }
  EXPECT_TRUE(posted33);
  EXPECT_TRUE(posted2);
}

TEST_F(SourceState, AResetAndTheClosingDeleteTheLastPreviewFile) {
  const WString first = PlantPreviewFile(u"first.txt");
  ASSERT_TRUE(os::PathExists(first.view()));
  dispatcher_.ResetSourceState();
  EXPECT_FALSE(os::PathExists(first.view()));

  const WString second = PlantPreviewFile(u"second.txt");
  ASSERT_TRUE(os::PathExists(second.view()));
  const WString directory = preview::Directory();
  dispatcher_.Close();
  EXPECT_FALSE(os::PathExists(second.view()));
  EXPECT_FALSE(os::IsDirectory(directory.view())) << "the closing removes the private directory";
  const WString again = preview::Directory();
  EXPECT_TRUE(os::IsDirectory(again.view())) << "the next preview makes it again";
  preview::RemoveDirectory();
}

// Silent openings ask nothing and read no drive table, and a second opening keeps the
// connector of the first; an interactive opening of a file reads the table and asks.
TEST_F(SourceState, SilentOpeningsAskNothingReadNoDrivesAndKeepTheConnector) {
  LoadedEngine engine("");
  ScratchFolder folder;
  const std::filesystem::path calls = folder.path() / "calls.log";
  EnvironmentScenario env(folder.Write("env.scn", "calls \"" + calls.generic_string() + "\"\n"));
  auto callsMade = [&](const std::string& call) {
    size_t n = 0;
    std::ifstream in(calls);
    for (std::string line; std::getline(in, line);) n += line.rfind(call, 0) == 0;
    return n;
  };
  auto postedOf = [&](uint32_t type) {
    size_t n = 0;
    for (const PostedQuery& q : recorder_->Take()) n += q.type == type;
    return n;
  };
  sInit init;
  init.fname = W(folder.Write("source.scn", "result 1\n"));
  init.silentMode = 1;
  recorder_->Take();
  ASSERT_EQ(dispatcher_.InitDispetcher(&init, false), 0);
  const xDllConnector* first = dispatcher_.Connector();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(dispatcher_.InitDispetcher(&init, false), 0);
  EXPECT_EQ(dispatcher_.Connector(), first);
  const std::vector<PostedQuery> posted = recorder_->Take();
  size_t parses = 0, forms = 0;
  for (const PostedQuery& q : posted) {
    parses += q.type == query_type::kParseHierarchy;
    forms += q.type == query_type::kUserForm;
  }
  EXPECT_EQ(parses, 2u);
  EXPECT_EQ(forms, 0u);
  EXPECT_EQ(callsMade("GetDrvList"), 0u);

  init.silentMode = 0;
  ASSERT_EQ(dispatcher_.InitDispetcher(&init, false), 0);
  EXPECT_EQ(postedOf(37), 1u);  // the orphaned-folder question
  EXPECT_EQ(postedOf(128), 0u);
  EXPECT_GE(callsMade("GetDrvList"), 1u);
  EXPECT_EQ(dispatcher_.Connector(), first);
}

}  // namespace
}  // namespace salvor
