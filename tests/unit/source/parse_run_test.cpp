// The parse run on the scripted engine: results and what the host is told, the
// output-path check, the single-runner guard, cancellation and the status lines.
#include <atomic>
#include <string>
#include <thread>

#include "abi/query_types.h"
#include "base/failures.h"
#include "dispatcher/plugin_state.h"
#include "source_fixture.h"
#include "source/status_text.h"
#include "support/xglobal.h"

namespace salvor {
namespace {
using namespace testing_support;

// Runs RunParse against a scripted engine and compares its return value with the parse flags, the
// tree, the messages posted to the host and the log. A scenario text decides which elements,
// progress and result code the engine delivers, so it is set before the run it applies to.
// Messages are taken from the recorder once before a run to discard older ones and again
// afterwards to check the new ones. The log is closed only after the last run of a test. The parse
// flags are shared between engines, which the tests with a second thread rely on.
class ParseRun : public EngineTest {};

// One volume holding one file: with parent=0 and volume=1 the file hangs directly under "C:",
// where the tests read it as children()[0]->children()[0].
const std::string kVolumes =
    "element type=1 id=1 name=\"C:\"\n"
    "element type=4 id=2 parent=0 volume=1 size=3 name=\"a.txt\"\n";

std::string NoData() { return std::string("No data to recover detected.\n\nWant a professional second opinion by a data\n recovery expert? Order a paid file review at: \n\n") + WString(kMakerWebAddress).ToUtf8(); }

TEST_F(ParseRun, MapsTheEngineResultToTheHostMessage) {
  // Success needs both a nonzero result and elements: 5 without elements gives 0, and so does 0
  // with elements, while -2 with elements still gives 1. Result -4 gives message 77 whether
  // elements arrived or not, in the same words for a silent engine.
  const struct {
    const char* name;
    std::string scenario;
    bool silent;
    int32_t result;
    uint32_t type;  // what the host is told
    std::string text;
  } kCases[] = {
      {"volumes", "result 5\n" + kVolumes, false, 1, 72, ""},
      {"problems but volumes", "result -2\n" + kVolumes, false, 1, 72, ""},
      {"no element", "result 5\n", false, 0, 75, NoData()},
      {"zero with elements", "result 0\n" + kVolumes, false, 0, 75, NoData()},
      {"silent no data", "result 0\n", true, 0, 78, "<br><br>No data to recover detected.<br>"},
      {"no access", "result -4\n" + kVolumes, false, 0, 77,
       "Your account has limited access rights. The recovery process requires full access rights. Please log in as "
       "administrator to proceed."},
      {"silent no access", "result -4\n", true, 0, 77,
       "Your account has limited access rights. The recovery process requires full access rights. Please log in as "
       "administrator to proceed."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets an empty tree, since elements left by the case before would turn "no element"
    // into a success. The engine is rebuilt after the tree because it refers to the tree it works
    // on.
    hierarchy_ = std::make_unique<xBakHierarchy>(CreateTreeRoot(connector_.kind));
    engine_ = MakeEngine(c.silent);
    UseScenario(c.scenario);
    recorder_->Take();
    EXPECT_EQ(engine_->RunParse(), c.result);
    const ParseFlags flags = CurrentParseFlags();
    EXPECT_FALSE(flags.running);
    EXPECT_TRUE(flags.finished);
    EXPECT_FALSE(flags.cancelled);
    // Progress and short statuses may come in any number; whatever else is posted must match the
    // case. The flag catches a run that posts nothing else, which the loop alone would let pass.
    bool told = false;
    for (const PostedQuery& q : recorder_->Take()) {
      if (q.type == query_type::kProgressEx || q.type == query_type::kShortStatus) continue;
      EXPECT_EQ(q.type, c.type);
      EXPECT_EQ(q.text, c.text);
      told = true;
    }
    EXPECT_TRUE(told);
  }
  // One log covers all the cases. The code -2 is logged as a problem even though that run returned
  // 1.
  const std::vector<std::string> lines = log_.Close();
  EXPECT_TRUE(HasRun(lines, {"Parse process finished with problems, return code is -> -2"})) << Joined(lines);
  EXPECT_TRUE(HasRun(lines, {"ERROR: RunParse --- no data to recover detected in the file", "RunParse was finished"}))
      << Joined(lines);
}

// The final report says "Ready" with the rows of this parse only: a second parse on the
// same engine that reports none shows none.
TEST_F(ParseRun, TheFinalProgressSaysReadyWithThisParsesRows) {
  const struct {
    const char* rows;
    size_t shown;
  } kParses[] = {{"rows text=\"Scanning\" percent=50 row=\"Files:5:1\" row=\"Folders:2:1\"\n", 2}, {"", 0}};
  // Engine and tree stay the same for both rounds, so two rows in the second report would be left
  // over from the first.
  for (const auto& parse : kParses) {
    UseScenario("result 1\n" + kVolumes + "percent 40\n" + parse.rows);
    recorder_->Take();
    EXPECT_EQ(engine_->RunParse(), 1);
    std::vector<PostedQuery> progress;
    for (const PostedQuery& q : recorder_->Take()) {
      // Only progress posted before the completion message counts, so "Ready" has to come ahead of
      // it.
      if (q.type == query_type::kParseCompleate) break;
      if (q.type == query_type::kProgressEx) progress.push_back(q);
    }
    // With two reports or more, the first and the last checked below are different messages.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front().text, "Scanning... (0%)");
    EXPECT_EQ(progress.back().text, "Ready");
    EXPECT_EQ(progress.back().rows, parse.shown) << parse.rows;
  }
}

TEST_F(ParseRun, RenumbersTheTreeAfterAParseAndCountsItsVolumes) {
  UseScenario("result 1\n" + kVolumes + "element type=1 id=7 name=\"D:\"\n");
  EXPECT_EQ(engine_->CountVolumes(), -1);  // no parse has finished
  EXPECT_EQ(engine_->RunParse(), 1);
  EXPECT_EQ(engine_->CountVolumes(), 2);
  // The script gave the file id 2; a different id shows that the finished parse numbered the tree
  // anew.
  EXPECT_NE(Root()->children()[0]->children()[0]->id(), 2);
}

TEST_F(ParseRun, AFileNameThatWouldMakeTheOutputPathTooLongIsNotParsed) {
  for (bool silent : {false, true}) {
    engine_ = MakeEngine(silent);
    const std::string name = std::string(226, 'n') + ".bkf";  // 230 + 31 > 260
    engine_->SetSource(W(folder_.path()) + u"\\" + W(name).view());
    recorder_->Take();
    EXPECT_EQ(engine_->RunParse(), 0);
    const std::vector<std::string> texts = Posted(silent ? 78 : 77);
    ASSERT_EQ(texts.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix test; the rest of the
    // message is left open.
    EXPECT_EQ(texts[0].rfind(silent ? "<br><br>Length of the output path" : "Length of the output path", 0), 0u);
    EXPECT_TRUE(ParseFinished());
  }
  const std::vector<std::string> lines = log_.Close();
  // A parse that got as far as the engine logs this line, even when cancelled, so its absence
  // shows that the refusal came earlier.
  for (const std::string& l : lines) EXPECT_NE(l, "RunParse - Parse ended");
}

TEST_F(ParseRun, CancellingEndsTheParseWithoutRenumberingAndSetsParseCancelled) {
  UseScenario(kVolumes + "wait-cancel timeout=20000\nelement type=1 id=9 name=\"late\"\n");
  // Cancelling waits until the running flag is up, and the 50 ms more give the script time to
  // reach its wait-cancel step.
  std::thread canceller([&] {
    while (!ParseRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    engine_->Cancel(sCancel());
  });
  // The macro catches the exception, so join is still reached; destroying a thread that was not
  // joined would end the whole test program.
  EXPECT_THROW(engine_->RunParse(), UserCancelException);
  canceller.join();
  EXPECT_TRUE(ParseCancelled());
  EXPECT_TRUE(ParseFinished());
  EXPECT_FALSE(ParseRunning());
  EXPECT_EQ(Root()->children()[0]->children()[0]->id(), 2);  // not renumbered
  const std::vector<std::string> lines = log_.Close();
  EXPECT_TRUE(HasRun(lines, {"RunParse - Parse ended"})) << Joined(lines);
  EXPECT_TRUE(HasRun(lines, {"<<<Exception>>> : func: RunParse - User exception was thrown"})) << Joined(lines);
}

TEST_F(ParseRun, ASecondParseMeanwhileLeavesAtOnceWithoutTouchingTheFlags) {
  UseScenario(kVolumes + "wait-cancel timeout=20000\n");
  // The second engine therefore has to exist before the first parse starts, or it would wipe the
  // running flag that the guard depends on.
  auto second = MakeEngine(false);  // building an engine clears the parse state
  second->SetSource(engine_->source);
  // The exception has to be caught inside the thread, because one that leaves a thread function
  // terminates the program.
  std::thread first([&] { EXPECT_THROW(engine_->RunParse(), UserCancelException); });
  while (!ParseRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(second->RunParse(), 0);
  // The refused run must not clear the flag on its way out, as the first parse is still waiting
  // for its cancel.
  EXPECT_TRUE(ParseRunning());
  engine_->Cancel(sCancel());
  first.join();
  const std::vector<std::string> lines = log_.Close();
  EXPECT_TRUE(HasRun(lines, {"RunParse was started", "Another thread uses RunParse. Exit."})) << Joined(lines);
}

TEST_F(ParseRun, ASingleLetterSourceIsADrive) {
  engine_->SetSource(u"E");
  EXPECT_EQ(engine_->source.ToUtf8(), "E:\\");
}

// Status lines: completion words are dropped, a line is reported once, the short
// statuses of a silent parse close the previous line with " done<br>".
TEST_F(ParseRun, StatusLinesOfASilentParseGoOutOnceAsShortStatuses) {
  // Lines already reported are remembered outside the engine, so an earlier run could otherwise
  // suppress the ones expected here.
  plugin::ClearReportedStatusLines();
  xGlobal::StatusLineCounter() = 0;
  engine_ = MakeEngine(true);
  // "..Reading.." loses its dots and goes out as "<br>Reading". "done", the repeated "Reading" and
  // the path ending in "Done." post nothing. "Checking" first closes the open line with "
  // done<br>" and then goes out itself, which makes three messages from five lines.
  UseScenario(kVolumes + "status \"..Reading..\"\nstatus \"done\"\nstatus \"Reading\"\nstatus \"App/Resources/DllStrings/pn/Done.\"\nstatus \"Checking\"\n");
  recorder_->Take();
  EXPECT_EQ(engine_->RunParse(), 1);
  EXPECT_EQ(Posted(73), (std::vector<std::string>{"<br>Reading", " done<br>", "Checking"}));
}

}  // namespace
}  // namespace salvor
