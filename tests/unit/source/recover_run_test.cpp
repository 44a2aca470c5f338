// The recovery of a recover query: the dated folder, root and selection modes, the
// ancestors of a selected file, postponement during a parse, the path-length refusal.
#include <filesystem>
#include <string>

#include "abi/query_types.h"
#include "base/failures.h"
#include "queries/base_query.h"
#include "records/s_obj_id.h"
#include "source/long_path_break.h"
#include "source/recover_run.h"
#include "platform/path.h"
#include "source_fixture.h"

namespace salvor {
namespace {
using namespace testing_support;
namespace fs = std::filesystem;

TEST(DatedOutputFolder, NamesTheSourceAndTheLocalTime) {
  EXPECT_EQ(DatedOutputFolder(u"D:\\b\\Mail.bkf", 1, 12, 2010, 9, 5, 3).ToUtf8(), "\\Recovered Mail.bkf 1-Dec-10 09.05.03\\");
  EXPECT_EQ(DatedOutputFolder(u"D:\\Backups\\Mail.bkf", 5, 3, 2009, 14, 7, 9).ToUtf8(),
            "\\Recovered Mail.bkf 5-Mar-09 14.07.09\\");
  // Inside the folder's name a device word is no device.
  EXPECT_EQ(DatedOutputFolder(u"D:\\b\\aux.img", 5, 3, 2009, 14, 7, 9).ToUtf8(), "\\Recovered aux.img 5-Mar-09 14.07.09\\");
}

TEST(LongPathBreak, BreaksAfterTheFirstBackslashFromTheMiddle) {
  const std::u16string a(60, u'a'), b(60, u'b');
  EXPECT_EQ(LongPathBreak(WString(a + u"\\" + b)).view(), a + u"\\\n" + b);
  EXPECT_EQ(LongPathBreak(WString(std::u16string_view(a))).view(), a);
  const std::u16string plain(120, u'x');
  EXPECT_EQ(LongPathBreak(WString(std::u16string_view(plain))).length(), 121);
  EXPECT_EQ(LongPathBreak(WString(std::u16string_view(plain)))[61], u'\n');
}

class RecoverRun : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ParseForRecovery(
        "result 1\n"
        "element type=1 id=1 name=\"C:\"\n"
        "element type=2 id=2 parent=0 volume=1 name=\"A\"\n"
        "element type=2 id=3 parent=2 volume=1 name=\"B\"\n"
        "element type=2 id=4 parent=3 volume=1 name=\"Cc\"\n"
        "element type=4 id=5 parent=4 volume=1 size=3 name=\"deep.txt\"\n"
        "element type=4 id=6 parent=0 volume=1 size=2 name=\"top.txt\"\n");
  }
  sRecover Request(std::vector<sObjID> objects) { return RecoverRecord(W(Out()) + u"\\\\", std::move(objects)); }
  FinishedQuery query_;
  struct {
    uint32_t folders = 0, files = 0;
  } counts_;
};

TEST_F(RecoverRun, TheTopLayerMarkerRecoversEveryVolumeIntoADatedFolder) {
  RunRecovery(query_, Request({sObjID(kTopLayerMarker)}), counts_.folders, counts_.files, engine_.get(), false);
  EXPECT_EQ(query_.state, abi::kAnswered);
  EXPECT_EQ(counts_.files, 2u);
  EXPECT_EQ(counts_.folders, 4u);
  const fs::path dated = DatedFolderIn(Out());
  EXPECT_EQ(dated.filename().string().rfind("Recovered source.scn ", 0), 0u) << dated;
  EXPECT_EQ(fs::file_size(dated / "C" / "A" / "B" / "Cc" / "deep.txt"), 3u);
  EXPECT_EQ(fs::file_size(dated / "C" / "top.txt"), 2u);
  const std::vector<PostedQuery> posted = recorder_->Take();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back().type, 37u);
}

TEST_F(RecoverRun, AFileThreeFoldersDeepGetsItsAncestorsCreatedAndCounted) {
  xTree* folder = Root()->children()[0]->children()[0]->children()[0]->children()[0];
  ASSERT_EQ(folder->name().ToUtf8(), "Cc");
  xTree* file = folder->children()[0];
  sObjID id;
  id.id = static_cast<uint64_t>(file->id());
  id.type = static_cast<uint32_t>(file->kind());
  id.parent.id = static_cast<uint64_t>(folder->id());
  sObjID missing;
  missing.id = 999999;
  missing.type = kTreeFile;
  RunRecovery(query_, Request({missing, id}), counts_.folders, counts_.files, engine_.get(), false);
  EXPECT_EQ(counts_.files, 1u);
  EXPECT_EQ(counts_.folders, 4u);  // C, A, B, Cc
  EXPECT_EQ(fs::file_size(DatedFolderIn(Out()) / "C" / "A" / "B" / "Cc" / "deep.txt"), 3u);
  const std::vector<std::string> lines = log_.Close();
  EXPECT_TRUE(HasRun(lines, {"Not root was selected for recover", "Total files for recover -> 1",
                             "Recovering file number -> 0", "Recovering file number -> 1"}))
      << Joined(lines);
}

TEST_F(RecoverRun, IsPostponedWhileAParseRunsAndRunsAfterACancelledOne) {
  ASSERT_TRUE(TryBeginParse());
  RunRecovery(query_, Request({sObjID(kTopLayerMarker)}), counts_.folders, counts_.files, engine_.get(), false);
  EXPECT_EQ(query_.state, abi::kPostponed);
  EXPECT_FALSE(fs::exists(DatedFolderIn(Out())));
  EndParse(true);
  ASSERT_TRUE(TryBeginParse());  // running again, but the last one was cancelled
  RunRecovery(query_, Request({sObjID(kTopLayerMarker)}), counts_.folders, counts_.files, engine_.get(), false);
  EndParse(false);
  EXPECT_EQ(query_.state, abi::kAnswered);
  EXPECT_EQ(counts_.files, 2u);
}

// A path the system cannot take writes nothing and tells the host; without a host
// (command-line recovery) the caller hears of it as the file error, with the reason.
TEST_F(RecoverRun, AnOutputPathTheSystemCannotTakeWritesNothing) {
  AccountRecorder account;
  const os::PathLimits limits = os::OutputPathLimits();
  for (const bool passFailures : {false, true}) {
    SCOPED_TRACE(passFailures);
    sRecover r = Request({sObjID(kTopLayerMarker)});
    r.fname = W(Out()) + u"\\" + std::u16string(limits.path, u'x');
    if (passFailures) {
      try {
        RunRecovery(query_, r, counts_.folders, counts_.files, engine_.get(), true);
        ADD_FAILURE() << "no file error";
      } catch (const FileErrorException& e) {
        EXPECT_EQ(e.reason().ToUtf8().rfind("the output path is too long for this system: ", 0), 0u);
      }
    } else {
      RunRecovery(query_, r, counts_.folders, counts_.files, engine_.get(), false);
      EXPECT_EQ(query_.state, abi::kAnswered);
    }
    EXPECT_TRUE(fs::is_empty(Out()));
    bool told = false;
    for (const PostedQuery& q : recorder_->Take()) told |= q.type == query_type::kNdrForm && q.text.rfind("Length of the output path", 0) == 0;
    EXPECT_TRUE(told);
  }
  const auto folders = account.OfKind(abi::kAccountFolder);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].reason.rfind(u"the output path is too long for this system: ", 0), 0u);
}

// The limit is the system's: where it takes more than 260 characters (POSIX: PATH_MAX
// bytes a path, NAME_MAX a component), such a path is recovered into.
TEST_F(RecoverRun, APathPast260CharactersIsUsedWhereTheSystemTakesIt) {
  if (os::OutputPathLimits().path <= 400) GTEST_SKIP() << "this system takes 260 characters";
  fs::path deep = Out();
  while (deep.u16string().size() < 300) deep /= std::string(100, 'd');
  fs::create_directories(deep);
  sRecover r = Request({sObjID(kTopLayerMarker)});
  r.fname = W(deep);
  RunRecovery(query_, r, counts_.folders, counts_.files, engine_.get(), false);
  EXPECT_EQ(counts_.files, 2u);
  fs::path dated;
  for (const fs::directory_entry& e : fs::directory_iterator(deep)) dated = e.path();
  EXPECT_EQ(fs::file_size(dated / "C" / "top.txt"), 2u);
}

// Less than 1 MiB free in the output folder ends the recovery before its folder is made;
// with 1 MiB the folder is made and the writer refuses the files. Both tell the file error.
TEST_F(RecoverRun, TheOutputFolderNeedsOneMebibyteFree) {
  FreeSpaceAnswered answer(std::nullopt);
  for (const uint64_t free : {1048575ull, 1048576ull}) {
    SCOPED_TRACE(free);
    fs::remove_all(Out());
    fs::create_directories(Out());
    answer.Set(free);
    RunRecovery(query_, Request({sObjID(kTopLayerMarker)}), counts_.folders, counts_.files, engine_.get(), false);
    EXPECT_EQ(query_.state, abi::kAnswered);
    EXPECT_EQ(fs::is_empty(Out()), free < 1048576);
    size_t forms = 0;
    for (const PostedQuery& q : recorder_->Take()) forms += q.type == query_type::kUserForm;
    EXPECT_EQ(forms, 1u);
    EXPECT_FALSE(fs::exists(DatedFolderIn(Out()) / "C" / "top.txt"));
  }
}

TEST_F(RecoverRun, AFullDiskEndsWithTheFileErrorFormOrPassesItOn) {
  hierarchy_ = std::make_unique<xBakHierarchy>(CreateTreeRoot(connector_.kind));
  engine_ = MakeEngine(false);
  UseScenario("result 1\nelement type=1 id=1 name=\"V\"\nelement type=4 id=2 parent=0 volume=1 size=1 name=\"f\"\n"
              "save-default result=-5\n");
  ASSERT_EQ(engine_->RunParse(), 1);
  recorder_->Take();
  RunRecovery(query_, Request({sObjID(kTopLayerMarker)}), counts_.folders, counts_.files, engine_.get(), false);
  EXPECT_EQ(query_.state, abi::kAnswered);
  bool told = false;
  for (const PostedQuery& q : recorder_->Take()) told |= q.type == query_type::kUserForm;
  EXPECT_TRUE(told);
  EXPECT_EQ(counts_.files, 0u);
  EXPECT_THROW(RunRecovery(query_, Request({sObjID(kTopLayerMarker)}), counts_.folders, counts_.files, engine_.get(), true),
               FileErrorException);
}

sObjID IdOf(const xTree* node) {
  sObjID id;
  id.id = static_cast<uint64_t>(node->id());
  id.type = static_cast<uint32_t>(node->kind());
  id.parent.id = static_cast<uint64_t>(node->parentId());
  return id;
}

const xTree* Named(const xTree* root, std::u16string_view name) {
  for (std::vector<const xTree*> pending{root}; !pending.empty();) {
    const xTree* n = pending.back();
    pending.pop_back();
    if (n->name() == name) return n;
    for (const xTree* child : n->children()) pending.push_back(child);
  }
  return nullptr;
}

// A file selected again, or inside a selected folder, is recovered once, with the first
// or the outer selection, and counted once.
TEST_F(RecoverRun, EachSelectedObjectIsRecoveredOnce) {
  AccountRecorder account;
  const sObjID folderA = IdOf(Named(Root(), u"A"));
  const sObjID deep = IdOf(Named(Root(), u"deep.txt"));
  const sObjID top = IdOf(Named(Root(), u"top.txt"));
  RunRecovery(query_, Request({deep, folderA, top, top, top, deep}), counts_.folders, counts_.files, engine_.get(),
              false);
  EXPECT_EQ(counts_.files, 2u);
  const auto totals = account.OfKind(abi::kAccountTotals);
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].count, 2u);
  EXPECT_EQ(totals[0].size, 5u);
  EXPECT_EQ(account.OfKind(abi::kAccountFile).size(), 2u);
  const fs::path dated = DatedFolderIn(Out());
  size_t written = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dated)) written += e.is_regular_file();
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(fs::file_size(dated / "C" / "A" / "B" / "Cc" / "deep.txt"), 3u);
}

// Objects selected one by one get the names of a whole recovery: files of one name in
// a folder, its folder made once for both, and a folder of the same name without case,
// each under a name of its own, with an engine that writes over what is there.
TEST_F(EngineTest, SelectedObjectsOfOneNameEachGetTheirOwn) {
  ParseForRecovery(
      "result 1\n"
      "element type=1 id=1 name=\"C:\"\n"
      "element type=2 id=3 parent=0 volume=1 name=\"docs\"\n"
      "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
      "element type=4 id=4 parent=2 volume=1 size=1 name=\"Same.txt\"\n"
      "element type=4 id=5 parent=2 volume=1 size=2 name=\"same.txt\"\n"
      "element type=4 id=6 parent=3 volume=1 size=3 name=\"same.txt\"\n"
      "save-default overwrite=1\n");
  std::vector<sObjID> selected;
  for (const xTree* folder : Root()->children()[0]->children())
    for (const xTree* file : folder->children()) selected.push_back(IdOf(file));
  ASSERT_EQ(selected.size(), 3u);
  FinishedQuery query;
  uint32_t folders = 0, files = 0;
  RunRecovery(query, RecoverRecord(W(Out()) + u"\\", selected), folders, files, engine_.get(), false);
  EXPECT_EQ(files, 3u);
  EXPECT_EQ(folders, 3u);  // C, Docs and docs (2)
  const fs::path volume = DatedFolderIn(Out()) / "C";
  EXPECT_EQ(fs::file_size(volume / "Docs" / "Same.txt"), 1u);
  EXPECT_EQ(fs::file_size(volume / "Docs" / "same (2).txt"), 2u);
  EXPECT_EQ(fs::file_size(volume / "docs (2)" / "same.txt"), 3u);
}

// A run whose dated folder is taken (another run in the same second) makes its own,
// "… (2)", and leaves the other as it was.
TEST_F(RecoverRun, EachRunGetsAFolderOfItsOwn) {
  // Every name this run may give its folder in the next seconds is taken already (in
  // one minute, so the seconds simply count up).
  os::SystemTime t = os::LocalNow();
  if (t.second > 55) {
    os::SleepMs((61 - t.second) * 1000u);
    t = os::LocalNow();
  }
  std::vector<fs::path> taken;
  for (uint16_t s = t.second; s < t.second + 4; ++s) {
    const WString name = DatedOutputFolder(engine_->source, t.day, t.month, t.year, t.hour, t.minute, s);
    taken.push_back(Out() / std::u16string(name.view().substr(1, name.view().size() - 2)));
    ASSERT_TRUE(fs::create_directory(taken.back()));
  }
  RunRecovery(query_, Request({sObjID(kTopLayerMarker)}), counts_.folders, counts_.files, engine_.get(), false);
  EXPECT_EQ(counts_.files, 2u);
  size_t numbered = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(Out())) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && name.ends_with(" (2)")) {
      ++numbered;
      EXPECT_EQ(fs::file_size(e.path() / "C" / "top.txt"), 2u);
    }
  }
  EXPECT_EQ(numbered, 1u);
  for (const fs::path& t : taken) EXPECT_TRUE(fs::is_empty(t)) << t;
}

// Too little free space says how much is needed and how much there is: before the first
// file (1 MiB for the output folder) and for a file (its size and 1 MiB).
TEST_F(RecoverRun, TooLittleFreeSpaceSaysWhatIsNeededAndWhatIsFree) {
  hierarchy_ = std::make_unique<xBakHierarchy>(CreateTreeRoot(connector_.kind));
  engine_ = MakeEngine(false);
  UseScenario("result 1\nelement type=1 id=1 name=\"V\"\nelement type=4 id=2 parent=0 volume=1 size=10485760 name=\"f\"\n");
  ASSERT_EQ(engine_->RunParse(), 1);
  struct Case {
    uint64_t free;
    int32_t kind;  // the event that tells why
    const char16_t* numbers;
  };
  // The free space rounded down: 419430 bytes are just short of 0.4 MiB.
  for (const Case& c : {Case{419430, abi::kAccountFolder, u": 1.0 MiB needed, 0.3 MiB free"},
                        Case{11010048, abi::kAccountFile, u": 11.0 MiB needed, 10.5 MiB free"}}) {
    SCOPED_TRACE(c.free);
    AccountRecorder account;
    FreeSpaceAnswered answer(c.free);
    EXPECT_THROW(RunRecovery(query_, Request({sObjID(kTopLayerMarker)}), counts_.folders, counts_.files,
                             engine_.get(), true),
                 FileErrorException);
    const auto told = account.OfKind(c.kind);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].reason.starts_with(u"not enough free space in ")) << WString(told[0].reason).ToUtf8();
    EXPECT_TRUE(told[0].reason.ends_with(c.numbers)) << WString(told[0].reason).ToUtf8();
  }
}

}  // namespace
}  // namespace salvor
