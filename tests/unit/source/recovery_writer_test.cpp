// The recovery writer on a real loaded engine: directories and counts, save results,
// the file error, the free-space rule, the percent, cancellation between saves, and
// hostile names that must stay inside the output folder.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "base/failures.h"
#include "output_tree.h"
#include "source_fixture.h"
#include "platform/file.h"
#include "source/recovery_account.h"
#include "tree/progress.h"

namespace salvor {
namespace {
using namespace testing_support;
namespace fs = std::filesystem;

class RecoveryWriter : public EngineTest {
 protected:
  WString OutDir() {
    fs::create_directories(Out());
    return W(Out()) + u"\\";
  }
};

TEST_F(RecoveryWriter, RecreatesFoldersSavesFilesAndCountsThem) {
  UseScenario("save name=\"b.txt\" pattern=text:hello size=5\n");
  Add(UGVolume, 1, 0, u"C:");
  Add(UGFolder, 2, 0, u"Docs");
  Add(UGFolder, 3, 2, u"Empty");
  Add(UGFile, 4, 2, u"a.bin", 3);
  Add(UGFile, 5, 0, u"b.txt", 5);
  ResetRecoveryProgress();
  engine_->filesToRecover = 2;
  uint32_t folders = 0, files = 0;
  xTree* volume = Root()->children()[0];
  EXPECT_EQ(engine_->RecoverNode(volume, OutDir(), folders, files), 1);
  EXPECT_EQ(folders, 3u);  // C, Docs and the empty folder
  EXPECT_EQ(files, 2u);
  EXPECT_EQ(engine_->filesRecovered.load(), 2u);
  EXPECT_EQ(RecoveredFolderCount(), 3u);
  EXPECT_EQ(RecoveredFileCount(), 2u);
  EXPECT_EQ(volume->name().ToUtf8(), "C");  // the tree keeps the shortened name
  EXPECT_TRUE(fs::is_directory(Out() / "C" / "Docs" / "Empty"));
  EXPECT_EQ(fs::file_size(Out() / "C" / "Docs" / "a.bin"), 3u);
  EXPECT_EQ(fs::file_size(Out() / "C" / "b.txt"), 5u);

  const std::vector<std::string> lines = log_.Close();
  EXPECT_TRUE(HasRun(lines, {"Before lock", "After lock"})) << Joined(lines);
  EXPECT_TRUE(HasRun(lines, {"Structure for recover was initted. Start recovering the file -> a.bin",
                             "Recovering file finished"}))
      << Joined(lines);
}

TEST_F(RecoveryWriter, AnEmptyFolderIsCountedButRecoversNothing) {
  Add(UGVolume, 1, 0, u"V");
  Add(UGFolder, 2, 0, u"Nothing");
  uint32_t folders = 0, files = 0;
  EXPECT_EQ(engine_->RecoverNode(Root()->children()[0], OutDir(), folders, files), 0);
  EXPECT_EQ(folders, 2u);
  EXPECT_EQ(files, 0u);
  EXPECT_TRUE(fs::is_directory(Out() / "V" / "Nothing"));
}

// Failed saves other than -5 are written with their code and the recovery goes on; they
// are not counted as recovered files.
TEST_F(RecoveryWriter, FailedSavesAreLoggedAndNotCounted) {
  UseScenario(
      "save name=\"zero\" result=0\n"
      "save name=\"minus3\" result=-3 write=1\n"
      "save name=\"ok\" result=7\n");
  Add(UGVolume, 1, 0, u"V");
  Add(UGFile, 2, 0, u"zero", 1);
  Add(UGFile, 3, 0, u"minus3", 1);
  Add(UGFile, 4, 0, u"ok", 1);
  uint32_t folders = 0, files = 0;
  EXPECT_EQ(engine_->RecoverNode(Root()->children()[0], OutDir(), folders, files), 1);
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(engine_->filesRecovered.load(), 1u);
  const std::vector<std::string> lines = log_.Close();
  for (const char* line :
       {"An error occured during file recovering process. File name is -> zero, return code is -> 0",
        "An error occured during file recovering process. File name is -> minus3, return code is -> -3"})
    EXPECT_TRUE(HasRun(lines, {line})) << Joined(lines);
}

TEST_F(RecoveryWriter, MinusFiveIsTheFileErrorAndStopsAfterKeepingWhatWasWritten) {
  UseScenario("save name=\"full\" result=-5\n");
  Add(UGVolume, 1, 0, u"V");
  Add(UGFile, 2, 0, u"first", 4);
  Add(UGFile, 3, 0, u"full", 9);
  Add(UGFile, 4, 0, u"never", 4);
  uint32_t folders = 0, files = 0;
  EXPECT_THROW(engine_->RecoverNode(Root()->children()[0], OutDir(), folders, files), FileErrorException);
  EXPECT_EQ(files, 1u);
  EXPECT_TRUE(fs::exists(Out() / "V" / "first"));
  EXPECT_FALSE(fs::exists(Out() / "V" / "never"));
  const std::vector<std::string> lines = log_.Close();
  EXPECT_TRUE(HasRun(lines, {"An error occured during file recovering process. File name is -> full, return code is -> -5"}))
      << Joined(lines);
  bool found = false;
  for (const std::string& l : lines) found |= l.rfind("Unable to write file full, file size is 9, free space is ", 0) == 0;
  EXPECT_TRUE(found) << Joined(lines);
}

// Sizes beyond the free space, up to the largest 64-bit value, are refused before any
// save; the reserve of 1 MiB cannot wrap around.
TEST_F(RecoveryWriter, AFileLargerThanTheFreeSpaceIsRefusedWithoutSaving) {
  const uint64_t free = fs::space(Out().parent_path()).available;
  for (uint64_t size : {free, free + 1, UINT64_MAX - 1048575, UINT64_MAX}) {
    hierarchy_ = std::make_unique<xBakHierarchy>(CreateTreeRoot(connector_.kind));
    engine_->hierarchy = hierarchy_.get();
    Add(UGVolume, 1, 0, u"V");
    Add(UGFile, 2, 0, u"huge", size);
    xTree* file = Root()->children()[0]->children()[0];
    EXPECT_THROW(engine_->RecoverItem(nullptr, file, OutDir()), FileErrorException) << size;
    EXPECT_FALSE(fs::exists(Out() / "huge")) << size;
  }
  const std::vector<std::string> lines = log_.Close();
  bool found = false;
  for (const std::string& l : lines)
    found |= l.rfind("Unable to write file huge, file size is 18446744073709551615, free space is ", 0) == 0;
  EXPECT_TRUE(found) << Joined(lines);
}

// The system's free-space answer decides, with 1 MiB to spare: 10 MiB into 10.5 MiB free
// is refused, into 11 MiB saved; when the call fails the save is attempted.
TEST_F(RecoveryWriter, TheFreeSpaceAnswerDecidesWithOneMebibyteToSpare) {
  UseScenario("save-default size=1\n");  // the engine writes one byte of the ten mebibytes
  Add(UGVolume, 1, 0, u"V");
  Add(UGFile, 2, 0, u"ten", 10485760);
  xTree* file = Root()->children()[0]->children()[0];
  FreeSpaceAnswered answer(std::nullopt);
  const struct {
    const char* name;
    std::optional<uint64_t> free;
    bool saved;
  } kCases[] = {{"half a mebibyte short", 11010048, false}, {"just enough", 11534336, true}, {"the call fails", std::nullopt, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(Out() / "ten");
    answer.Set(c.free);
    if (c.saved)
      EXPECT_GT(engine_->RecoverItem(nullptr, file, OutDir()), 0);
    else
      EXPECT_THROW(engine_->RecoverItem(nullptr, file, OutDir()), FileErrorException);
    EXPECT_EQ(fs::exists(Out() / "ten"), c.saved);
  }
  const std::vector<std::string> lines = log_.Close();
  EXPECT_TRUE(HasRun(lines, {"Unable to write file ten, file size is 10485760, free space is 11010048"})) << Joined(lines);
}

// The words of a refusal: the need rounded up and the free space down, so the two never
// read the same.
TEST(NotEnoughSpace, TheNeedIsRoundedUpAndTheFreeSpaceDown) {
  const struct {
    uint64_t needed, free;
    const char16_t* words;
  } kCases[] = {{11534336, 11010048, u"not enough free space in /out: 11.0 MiB needed, 10.5 MiB free"},
                {1148576, 1132000, u"not enough free space in /out: 1.1 MiB needed, 1.0 MiB free"},
                {1048577, 1048575, u"not enough free space in /out: 1.1 MiB needed, 0.9 MiB free"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(account::NotEnoughSpaceReason(WString(u"/out/"), c.needed, c.free).view(), std::u16string_view(c.words));
  }
}

TEST_F(RecoveryWriter, ThePercentCountsRecoveredFilesAndIsZeroWithNothingToRecover) {
  UseScenario("");
  Add(UGVolume, 1, 0, u"V");
  Add(UGFile, 2, 0, u"f", 1);
  xTree* file = Root()->children()[0]->children()[0];
  recorder_->Take();
  const struct {
    uint32_t toRecover, recovered;
    const char* text;
  } kCases[] = {{3, 1, "Saving file: f... (33%) "}, {0, 0, "Saving file: f... (0%) "}, {0, 5, "Saving file: f... (0%) "}};
  for (const auto& c : kCases) {
    engine_->filesToRecover = c.toRecover;
    engine_->filesRecovered = c.recovered;
    EXPECT_GT(engine_->RecoverItem(nullptr, file, OutDir()), 0);
    EXPECT_EQ(Posted(80), std::vector<std::string>{c.text});
  }
}

// The third of five saves waits for the cancel byte: the engine sees it during that save,
// the cancellation follows it, and only the first two count.
TEST_F(RecoveryWriter, CancellingDuringTheThirdOfFiveSavesLeavesTwoCounted) {
  UseScenario("save name=\"f3\" wait-cancel=1\n");
  Add(UGVolume, 1, 0, u"V");
  for (int i = 1; i <= 5; ++i) {
    static std::u16string names[6];
    names[i] = u"f" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    Add(UGFile, static_cast<uint64_t>(1 + i), 0, names[i], 1);
  }
  engine_->filesToRecover = 5;
  std::atomic<bool> stop{false};
  std::thread canceller([&] {
    while (!stop && !fs::exists(Out() / "V" / "f3")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine_->Cancel(sCancel());
  });
  uint32_t folders = 0, files = 0;
  EXPECT_THROW(engine_->RecoverNode(Root()->children()[0], OutDir(), folders, files), UserCancelException);
  stop = true;
  canceller.join();
  EXPECT_EQ(engine_->filesRecovered.load(), 2u);
  EXPECT_EQ(files, 2u);
  EXPECT_FALSE(fs::exists(Out() / "V" / "f4"));
  const std::vector<std::string> lines = log_.Close();
  EXPECT_TRUE(HasRun(lines, {"<<<Exception>>> : func: RecoverItem - User exception was thrown"})) << Joined(lines);
  EXPECT_TRUE(HasRun(lines, {"<<<Exception>>> : func: RecoverNode - User exception was thrown"})) << Joined(lines);
}

// Two recoveries of one volume at once, as two recover queries on two engines run: each
// trims "C:" to "C" while the other reads the name (the thread-sanitizer run checks it).
TEST_F(RecoveryWriter, TwoRecoveriesOfOneVolumeAtOnceBothWriteItAsC) {
  UseScenario("");
  std::unique_ptr<xBakEngine> second = MakeEngine(false);
  second->SetSource(engine_->source);
  for (int round = 0; round < 10; ++round) {
    hierarchy_ = std::make_unique<xBakHierarchy>(CreateTreeRoot(connector_.kind));
    engine_->hierarchy = second->hierarchy = hierarchy_.get();
    Add(UGVolume, 1, 0, u"C:");
    Add(UGFile, 2, 0, u"f", 1);
    xTree* volume = Root()->children()[0];
    const fs::path a = Out() / std::to_string(round) / "a", b = Out() / std::to_string(round) / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    uint32_t folders[2] = {}, files[2] = {};
    std::thread other([&] { second->RecoverNode(volume, W(b) + u"\\", folders[1], files[1]); });
    engine_->RecoverNode(volume, W(a) + u"\\", folders[0], files[0]);
    other.join();
    EXPECT_EQ(volume->NameCopy().ToUtf8(), "C");
    EXPECT_TRUE(fs::exists(a / "C" / "f"));
    EXPECT_TRUE(fs::exists(b / "C" / "f"));
  }
}

// Names from a hostile image become one component each; the whole written tree stays
// below the output folder, however deep.
TEST_F(RecoveryWriter, HostileNamesStayInsideTheOutputFolder) {
  UseScenario("");
  const std::u16string kNames[] = {u"..", u"a/../../x", u"..\\..\\x", u"C:", u"ctl\x01\x1f", u".",
                                   std::u16string(300, u'n') + u".txt", u"/abs", u"\\\\?\\C:\\x"};
  Add(UGVolume, 1, 0, u"..");
  uint64_t id = 2;
  for (const std::u16string& n : kNames) Add(UGFolder, id++, 0, n);
  for (const std::u16string& n : kNames) Add(UGFile, id++, 0, n, 1);
  // A chain of 100 folders with a file at the bottom.
  uint64_t parent = 0;
  for (int i = 0; i < 100; ++i, ++id) {
    Add(UGFolder, id, parent, u"d" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
    parent = id;
  }
  Add(UGFile, id, parent, u"../../deep", 1);
  uint32_t folders = 0, files = 0;
  const fs::path out = Out() / "inside";
  fs::create_directories(out);
  engine_->RecoverNode(Root()->children()[0], W(out) + u"\\", folders, files);
  EXPECT_GT(files, 0u);
  const fs::path walkedOut = Walkable(out);
  const std::vector<fs::path> written = EntriesBelow(folder_.path());
  for (const fs::path& p : written) {
    if (p.filename() == "source.scn" || p.filename() == "out" || p == walkedOut) continue;
    EXPECT_TRUE(Inside(walkedOut, p)) << p;
  }
  EXPECT_GT(written.size(), OnWindows() ? 20u : 100u);
  // The file at the bottom of the chain arrived, one component, 100 folders down.
  std::u16string deep = u"\\\\?\\" + fs::absolute(out).u16string() + u"\\_";
  for (int i = 0; i < 100; ++i) deep += u"\\d" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
  EXPECT_TRUE(os::PathExists(deep + u"\\.._.._deep"));
}

}  // namespace
}  // namespace salvor
