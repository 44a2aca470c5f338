/*
 * Exercises the logger behind xGlobal through real files: their encoding and line format, when
 * they are appended to or truncated, how failures surface, the progress callbacks, and writing
 * from several threads. A log is opened by InitUpdater, which writes the startup blocks first, and
 * closed by DeinitUpdater. Commit timing is checked through a trace of letters recorded by the
 * file event hooks, in which lines, requests and commits appear in order. Requested commits run on
 * a separate committer thread, so tests wait for it to go idle before they clear the trace or
 * compare it exactly.
 */
#include "support/xglobal.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "base/failures.h"
#include "log_test_support.h"
#include "support/log_directory.h"
#include "support/startup_blocks.h"

namespace salvor {
namespace {

using testing_support::FileEvents;
using testing_support::LineText;
using testing_support::Only;
using testing_support::ReadUtf16;
using testing_support::ScratchDirectory;
using testing_support::SplitLines;
using testing_support::WatchFileEvents;

// Every test leaves the logger closed, without callbacks, handle or working directory.
class Logger : public ::testing::Test {
 protected:
  // Callbacks outlive DeinitUpdater, so a last opening with null callbacks is needed to drop them
  // before the log is closed. It writes into scratch, which is still there because members are
  // destroyed after TearDown.
  void TearDown() override {
    xGlobal::InitUpdater(scratch.file("teardown.log"), nullptr, nullptr, 0);
    xGlobal::DeinitUpdater();
    xGlobal::SetLogHandle(WString());
    ForgetWorkingDirectory();
  }
  std::vector<std::u16string> Lines(const char* name) { return SplitLines(ReadUtf16(scratch.path() / name)); }
  ScratchDirectory scratch;
};

// The number of lines depends on what this machine can report, so it is worked out from the same
// builders and not written as a constant.
size_t StartupBlockLines() {
  return MachineInfoLines(ReadMachineFacts(), BuildDate(), BuildTime()).size() + VersionInfoLines().size();
}

TEST_F(Logger, WritesWhileClosedAreDroppedSilently) {
  xGlobal::Write(u"before");
  xGlobal::WriteError(u"before");
  // None of these calls may throw while the log is closed, not even WriteError, which does throw
  // when a write to an open log fails.
  xGlobal::WriteException(u"before");
  xGlobal::WriteFormat(u"%s %d", WString(u"x"), 1);
  EXPECT_FALSE(xGlobal::IsLogOpen());

  xGlobal::InitUpdater(scratch.file("a.log"), nullptr, nullptr, 0);
  EXPECT_TRUE(xGlobal::IsLogOpen());
  xGlobal::Write(u"inside");
  xGlobal::DeinitUpdater();
  EXPECT_FALSE(xGlobal::IsLogOpen());
  xGlobal::Write(u"after");
  xGlobal::WriteError(u"after");

  const auto lines = Lines("a.log");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(LineText(lines.back()), u"inside");
}

TEST_F(Logger, LogIsUtf16WithOneMarkAndStampedLines) {
  const WString path = scratch.file("new.log");
  xGlobal::InitUpdater(path, nullptr, nullptr, 0);
  // Write takes its text literally, so the %s must appear in the file; only WriteFormat expands
  // placeholders.
  xGlobal::Write(u"plain %s line");
  xGlobal::WriteError(u"bad thing");
  xGlobal::WriteFormat(u"Drives found -> %d", 3);
  xGlobal::WriteException(u"xItemQuery::Execute - Exception was thrown");
  xGlobal::DeinitUpdater();

  const std::string bytes = testing_support::ReadBytes(scratch.path() / "new.log");
  ASSERT_GE(bytes.size(), 2u);
  // FF FE is the UTF-16 byte order mark in little-endian order.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
  EXPECT_EQ(bytes.size() % 2, 0u);
  bool mark = false;
  const std::u16string text = ReadUtf16(scratch.path() / "new.log", &mark);
  EXPECT_TRUE(mark);
  EXPECT_EQ(text.find(u'\r'), std::u16string::npos);
  EXPECT_EQ(text.find(u'\0'), std::u16string::npos);
  // ReadUtf16 reports the leading mark through its second argument and leaves it out of the text,
  // so a mark found here would be a second one.
  EXPECT_EQ(text.find(char16_t{0xFEFF}), std::u16string::npos);

  const auto lines = SplitLines(text);
  ASSERT_EQ(lines.size(), StartupBlockLines() + 4);
  // Every line ends in a space and a bare line feed, and only error lines carry the extra tag.
  const std::regex normal(R"(\[(\d\d):[0-5]\d:[0-5]\d\] .* \n)");
  const std::regex error(R"(\[(\d\d):[0-5]\d:[0-5]\d\]\[ERROR\] .* \n)");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = WString(lines[i]).ToUtf8();
    std::smatch m;
    // Four lines follow the blocks and the error is the second of them, which puts it third from
    // the end.
    const bool isError = i == lines.size() - 3;
    ASSERT_TRUE(std::regex_match(line, m, isError ? error : normal)) << line;
    const int hour = std::stoi(m[1]);
    // The stamp's hour runs from 3 to 26, not from 0 to 23.
    EXPECT_GE(hour, 3);
    EXPECT_LE(hour, 26);
  }
  EXPECT_EQ(LineText(lines[0]), u" ");
  EXPECT_EQ(LineText(lines[2]), u"============== LOGGER MACHINE INFO =================");
  // The version block is the last four lines of the opening (rule, title, rule, rule), so its
  // title is third from the end.
  EXPECT_EQ(LineText(lines[StartupBlockLines() - 3]), u"============== VERSION INFO ========================");
  EXPECT_EQ(LineText(lines[lines.size() - 4]), u"plain %s line");
  // The stamp "[hh:mm:ss]" is 10 characters long; cutting it off leaves the tag and the line
  // ending to compare.
  EXPECT_EQ(lines[lines.size() - 3].substr(10), u"[ERROR] bad thing \n");
  EXPECT_EQ(LineText(lines[lines.size() - 2]), u"Drives found -> 3");
  EXPECT_EQ(LineText(lines.back()), u"<<<Exception>>> : func: xItemQuery::Execute - Exception was thrown");
}

TEST_F(Logger, GivenLogAccumulatesAndGetsTheMarkOnlyWhenEmpty) {
  const WString path = scratch.file("source.log");
  xGlobal::InitUpdater(path, nullptr, nullptr, 0);
  xGlobal::Write(u"first run");
  xGlobal::InitUpdater(path, nullptr, nullptr, 0);  // reopening closes and appends
  xGlobal::Write(u"second run");
  xGlobal::DeinitUpdater();
  const std::u16string text = ReadUtf16(scratch.path() / "source.log");
  // The first opening wrote the only mark; one added by the second opening would show up in the
  // middle of the text.
  EXPECT_EQ(text.find(char16_t{0xFEFF}), std::u16string::npos);
  const auto lines = SplitLines(text);
  // Both openings write their blocks, and each run adds one line.
  ASSERT_EQ(lines.size(), 2 * StartupBlockLines() + 2);
  EXPECT_EQ(LineText(lines[StartupBlockLines()]), u"first run");
  EXPECT_EQ(LineText(lines.back()), u"second run");

  // An existing empty file gets the mark.
  { std::ofstream(scratch.path() / "empty.log", std::ios::binary); }
  xGlobal::InitUpdater(scratch.file("empty.log"), nullptr, nullptr, 0);
  xGlobal::DeinitUpdater();
  bool mark = false;
  ReadUtf16(scratch.path() / "empty.log", &mark);
  EXPECT_TRUE(mark);
}

TEST_F(Logger, DefaultLogIsInTheWorkingDirectoryAndTruncatedAtEachOpening) {
  SetWorkingDirectory(scratch.path().u16string());  // no trailing separator: one is appended
  EXPECT_EQ(xGlobal::GetTempDirectory(), scratch.path().u16string() + u"\\");
  xGlobal::SetLogHandle(u"kqd");
  xGlobal::InitUpdater(WString(), nullptr, nullptr, 0);
  xGlobal::Write(u"first");
  // An empty path selects the default log, which starts afresh at each opening, unlike a log given
  // by path. Only this opening's blocks and "second" survive.
  xGlobal::InitUpdater(WString(), nullptr, nullptr, 0);
  xGlobal::Write(u"second");
  xGlobal::DeinitUpdater();
  bool mark = false;
  const auto lines = SplitLines(ReadUtf16(scratch.path() / "kqd_dspch.log", &mark));
  EXPECT_TRUE(mark);
  ASSERT_EQ(lines.size(), StartupBlockLines() + 1);
  EXPECT_EQ(LineText(lines.back()), u"second");
}

TEST_F(Logger, GetTempDirectoryFallsBackAndCreatesTheDirectory) {
  // A working directory that does not exist is passed over in favour of LogDirectory(), the same
  // result as with none set.
  SetWorkingDirectory(scratch.file("missing").view());
  EXPECT_EQ(xGlobal::GetTempDirectory(), LogDirectory());
  ForgetWorkingDirectory();
  EXPECT_EQ(xGlobal::GetTempDirectory(), LogDirectory());
}

// Waits until every commit asked for has been carried out and none is under way; false when
// the committer never gets there (a liveness bound, far above any commit's time).
bool WaitUntilCommitted() {
  // 2000 rounds of 5 ms allow at least ten seconds.
  for (int i = 0; i < 2000; ++i) {
    const std::string trace = FileEvents::Get().Trace();
    // R is a request, S and E are the start and end of a background commit. Only the latest of
    // each matters: in "RSRE" the last request came after the last start, so the wait goes on
    // although nothing is running, while "RSE" is finished.
    const size_t request = trace.rfind('R'), start = trace.rfind('S'), end = trace.rfind('E');
    const bool served = request == std::string::npos || (start != std::string::npos && start > request);
    const bool idle = start == std::string::npos || (end != std::string::npos && end > start);
    if (served && idle) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// What holds of every trace of the committer's thread: no commit without a request since the
// one before, each started commit ends and flushes the file, and starts lie at least the
// spacing apart on the committer's own clock.
void ExpectSoundBackgroundCommits() {
  FileEvents& events = FileEvents::Get();
  std::lock_guard hold(events.lock);
  bool asked = false, running = false;
  for (char c : events.trace) {
    if (c == 'R') asked = true;
    if (c == 'S') {
      EXPECT_TRUE(asked) << "a commit nobody asked for: " << events.trace;
      EXPECT_FALSE(running);
      // Cleared at the start and not at the end, so a request that arrives during a commit counts
      // towards the next one: "RSRESE" is sound.
      asked = false;
      running = true;
    }
    if (c == 'E') {
      EXPECT_TRUE(running);
      running = false;
    }
  }
  // With the other letters filtered out, S directly followed by E means that no flush happened in
  // between.
  EXPECT_EQ(Only(events.trace, "SFE").find("SE"), std::string::npos) << "a commit that flushed nothing";
  for (size_t i = 1; i < events.backgroundStarts.size(); ++i)
    EXPECT_GE(events.backgroundStarts[i] - events.backgroundStarts[i - 1], LogCommitter::kSpacing) << i;
}

TEST_F(Logger, RequestsACommitAtExactlyTwentyAndFiftyOfTheSharedCounter) {
  WatchFileEvents watch;
  FileEvents& events = FileEvents::Get();
  xGlobal::InitUpdater(scratch.file("flush.log"), nullptr, nullptr, 0);
  // The counter starts again at each request, so only the remainder carries over. If the blocks
  // had 16 lines, the fourth line written below would be the twentieth.
  const size_t opening = StartupBlockLines() % 20;  // lines since the blocks' last request
  events.Clear();
  const auto requests = [&] { return Only(events.Trace(), "wR"); };
  for (size_t i = opening; i < 20; ++i) xGlobal::Write(u"n");
  EXPECT_EQ(requests(), std::string(20 - opening, 'w') + "R");  // the 20th line asks

  events.Clear();
  for (int i = 0; i < 19; ++i) xGlobal::Write(u"n");
  // Normal and error lines advance the same counter but ask at different values. The counter
  // passes 20 on an error line, so the normal lines after it don't ask either, and the next
  // request comes from the error line at 50.
  xGlobal::WriteError(u"e");  // the counter is 20, but an error line asks at 50 only
  EXPECT_EQ(requests(), std::string(20, 'w'));
  for (int i = 0; i < 5; ++i) xGlobal::Write(u"n");  // 21..25: past 20, no request
  EXPECT_EQ(requests(), std::string(25, 'w'));
  for (int i = 0; i < 24; ++i) xGlobal::Write(u"n");  // 26..49
  xGlobal::WriteError(u"e");                           // 50: a request
  EXPECT_EQ(requests(), std::string(50, 'w') + "R");

  events.Clear();
  for (int i = 0; i < 19; ++i) xGlobal::Write(u"n");
  for (int i = 0; i < 40; ++i) xGlobal::WriteError(u"e");  // 20..59: passes 50 without a normal request
  // 19 normal lines and 31 error lines make 50, where the request falls; the other 9 error lines
  // count from zero again.
  EXPECT_EQ(requests(), std::string(19, 'w') + std::string(31, 'w') + "R" + std::string(9, 'w'));
  // A background commit still under way would mix its letters into the exact traces compared
  // below.
  ASSERT_TRUE(WaitUntilCommitted());

  // With nothing left to commit in the background, the trace is the caller's alone: the line,
  // then its commit, which has flushed the file before WriteException returns.
  events.Clear();
  xGlobal::WriteException(u"f");
  EXPECT_EQ(events.Trace(), "wNFn");
  xGlobal::InitUpdater(scratch.file("next.log"), nullptr, nullptr, 0);
  // The trace still holds "wNFn" from WriteException; "NFn" is the commit that closes the old
  // file, and the last w is the first line of the new one.
  EXPECT_EQ(events.Trace().substr(0, 8), "wNFnNFnw");  // the old file is committed before the next opens
  ASSERT_TRUE(WaitUntilCommitted());
  events.Clear();
  xGlobal::DeinitUpdater();
  EXPECT_EQ(events.Trace(), "NFn");  // closing commits the file
}

TEST_F(Logger, EveryRequestIsFollowedByACommitOfTheCommittersOwn) {
  WatchFileEvents watch;
  FileEvents& events = FileEvents::Get();
  xGlobal::InitUpdater(scratch.file("rounds.log"), nullptr, nullptr, 0);
  ASSERT_TRUE(WaitUntilCommitted());
  // Rounds of a request each, some closer together than the spacing, some further apart.
  for (int round = 0; round < 6; ++round) {
    events.Clear();
    // Twenty normal lines pass the twentieth count exactly once wherever the counter stood, so
    // each round makes one request.
    for (int i = 0; i < 20; ++i) xGlobal::Write(u"n");
    ASSERT_EQ(Only(events.Trace(), "R"), "R");
    ASSERT_TRUE(WaitUntilCommitted()) << "round " << round << ": " << events.Trace();
    EXPECT_EQ(Only(events.Trace(), "RSE"), "RSE");
    ExpectSoundBackgroundCommits();
    // Pauses after every second round only, so the other rounds make their request while the
    // spacing may still be running.
    if (round % 2 == 1) std::this_thread::sleep_for(LogCommitter::kSpacing);
  }
}

TEST_F(Logger, BurstOfLinesTakesAtMostOneCommitPerSpacing) {
  WatchFileEvents watch;
  FileEvents& events = FileEvents::Get();
  xGlobal::InitUpdater(scratch.file("burst.log"), nullptr, nullptr, 0);
  ASSERT_TRUE(WaitUntilCommitted());
  const size_t opening = StartupBlockLines() % 20;
  events.Clear();
  constexpr size_t kLines = 10000;
  const LogCommitClock::time_point begin = LogCommitClock::now();
  for (size_t i = 0; i < kLines; ++i) xGlobal::WriteFormat(u"line %u", static_cast<uint32_t>(i));
  ASSERT_TRUE(WaitUntilCommitted());
  // Read after the wait, so the last background start can't be later than it.
  const LogCommitClock::time_point end = LogCommitClock::now();
  ExpectSoundBackgroundCommits();
  // Taken only now because ExpectSoundBackgroundCommits takes the same lock itself.
  std::lock_guard hold(events.lock);
  // Each twentieth line asks, counting those left over from the blocks: with 16 left over, 10016 /
  // 20 gives 500 requests.
  EXPECT_EQ(events.requests.size(), (opening + kLines) / 20);
  ASSERT_FALSE(events.backgroundStarts.empty());
  // The starts are the committer's readings, taken inside [begin, end] on the same clock.
  EXPECT_GE(events.backgroundStarts.front(), begin);
  EXPECT_LE(events.backgroundStarts.back(), end);
  // The first commit needs no spacing before it, hence the one added: in 2.5 spacings the division
  // gives 2, and up to 3 commits can start.
  EXPECT_LE(events.backgroundStarts.size(), static_cast<size_t>((end - begin) / LogCommitter::kSpacing) + 1);
}

TEST_F(Logger, FailedNormalLinesAreSwallowedFailedErrorLinesThrow) {
  WatchFileEvents watch;
  xGlobal::InitUpdater(scratch.file("fail.log"), nullptr, nullptr, 0);
  FileEvents::Get().failWrites = true;
  EXPECT_NO_THROW(xGlobal::Write(u"lost"));
  // Exception lines are swallowed like normal ones; only WriteError reports the failure to its
  // caller.
  EXPECT_NO_THROW(xGlobal::WriteException(u"lost"));
  try {
    xGlobal::WriteError(u"lost");
    ADD_FAILURE() << "no exception";
  } catch (const FileErrorException& e) {
    // Caught by hand because the exception must name the log and carry the system's error code,
    // which a plain throw check would not show.
    EXPECT_EQ(e.path(), scratch.file("fail.log"));
    EXPECT_EQ(e.osError(), 112u);
  }
  FileEvents::Get().failWrites = false;
  xGlobal::Write(u"kept");
  xGlobal::DeinitUpdater();
  const auto lines = Lines("fail.log");
  EXPECT_EQ(LineText(lines.back()), u"kept");
  // The three failed lines left nothing behind, and the log stayed open and usable for the next
  // one.
  EXPECT_EQ(lines.size(), StartupBlockLines() + 1);
}

TEST_F(Logger, LogThatCannotBeOpenedThrowsAndStaysClosed) {
  // The parent directory is missing and opening does not create it.
  const WString path = scratch.file("no-such-dir") + u"\\x.log";
  EXPECT_THROW(xGlobal::InitUpdater(path, nullptr, nullptr, 0), FileErrorException);
  EXPECT_FALSE(xGlobal::IsLogOpen());
  xGlobal::Write(u"dropped");
}

// The callbacks are plain functions with no context argument, so they record into this one shared
// object. Tests assign a fresh Calls before each sequence they check.
struct Calls {
  static Calls& Get() {
    static Calls calls;
    return calls;
  }
  std::vector<std::pair<std::u16string, uint32_t>> progress;
  std::vector<std::u16string> texts;
};
void SALVOR_CDECL OnProgress(const char16_t* text, uint32_t percent) { Calls::Get().progress.emplace_back(text, percent); }
void SALVOR_CDECL OnText(const char16_t* text) { Calls::Get().texts.emplace_back(text); }

TEST_F(Logger, ProgressIsStrictlyIncreasingBetweenBeginAndEnd) {
  Calls::Get() = Calls();
  xGlobal::UpdateProgress(u"before", 50);  // no callback yet
  // Opening reports "Begin" with 1, and after that a value passes only if it is above the last one
  // reported: 30 and 31 pass, while the second 30, 20 and 0 are dropped. Closing adds "End" with
  // 100.
  xGlobal::InitUpdater(scratch.file("p.log"), &OnText, &OnProgress, 0);
  xGlobal::UpdateProgress(u"a", 30);
  xGlobal::UpdateProgress(u"b", 30);
  xGlobal::UpdateProgress(u"c", 20);
  xGlobal::UpdateProgress(u"d", 31);
  xGlobal::UpdateProgress(u"e", 0);
  xGlobal::DeinitUpdater();
  // Status texts still arrive after closing because the callbacks stay installed, and an empty
  // text is passed on as well.
  xGlobal::UpdateStatus(u"status");
  xGlobal::UpdateStatus(WString());
  using P = std::pair<std::u16string, uint32_t>;
  EXPECT_EQ(Calls::Get().progress, (std::vector<P>{{u"Begin", 1}, {u"a", 30}, {u"d", 31}, {u"End", 100}}));
  EXPECT_EQ(Calls::Get().texts, (std::vector<std::u16string>{u"status", u""}));

  // 100 already reported: no second end; the callbacks survive DeinitUpdater.
  Calls::Get() = Calls();
  xGlobal::InitUpdater(scratch.file("p.log"), &OnText, &OnProgress, 0);
  // Reaching 100 here leaves "End" no higher value to report, so neither of the two closings adds
  // an entry.
  xGlobal::UpdateProgress(u"all", 100);
  xGlobal::DeinitUpdater();
  xGlobal::DeinitUpdater();
  EXPECT_EQ(Calls::Get().progress, (std::vector<P>{{u"Begin", 1}, {u"all", 100}}));
  xGlobal::InitUpdater(scratch.file("p.log"), nullptr, nullptr, 0);  // replaces the callbacks
  xGlobal::UpdateProgress(u"gone", 200);
  EXPECT_EQ(Calls::Get().progress.size(), 2u);
}

TEST_F(Logger, InitUpdaterResetsTheStatusLineCounter) {
  // Stands for a count left by earlier status lines.
  xGlobal::StatusLineCounter() = 7;
  xGlobal::InitUpdater(scratch.file("s.log"), nullptr, nullptr, 0);
  EXPECT_EQ(xGlobal::StatusLineCounter().load(), 0u);
}

TEST_F(Logger, SourceLogPathStaysInTheLogDirectory) {
  // Only the last component of the source name enters the log's name, in braces after the handle.
  // A handle such as "%s%n" is copied literally and never used as a format.
  xGlobal::SetLogHandle(u"kqd");
  EXPECT_EQ(xGlobal::MakeSourceLogPath(u"D:\\Backups\\Mail.bkf"), LogDirectory() + u"kqd_dspch_{Mail.bkf}_unicode.log");
  xGlobal::SetLogHandle(u"%s%n");
  EXPECT_EQ(xGlobal::MakeSourceLogPath(u"DrivesInfo"), LogDirectory() + u"%s%n_dspch_{DrivesInfo}_unicode.log");

  // Hostile source names: a log inside the directory, or the reported open failure.
  xGlobal::SetLogHandle(u"kqd");
  const std::u16string longName(300, u'n');
  const std::u16string sources[] = {u"D:\\x\\" + longName + u".bkf", u"D:\\x\\" + longName,
                                    u"D:\\x\\a." + longName,       u"D:\\x\\%s%d{}%n.bkf",
                                    u"D:\\x\\..",                    u"/abs/../../etc/passwd"};
  for (const std::u16string& source : sources) {
    const WString path = xGlobal::MakeSourceLogPath(WString(source));
    const WString directory = LogDirectory();
    ASSERT_EQ(path.Left(directory.length()), directory);
    const std::u16string_view rest = path.view().substr(directory.length());
    // With no separator after the directory, the rest is a single file name, so names with ".." or
    // slashes can't lead elsewhere.
    EXPECT_EQ(rest.find_first_of(u"\\/"), std::u16string_view::npos) << path.ToUtf8();
    try {
      xGlobal::InitUpdater(path, nullptr, nullptr, 0);
      xGlobal::DeinitUpdater();
      std::error_code ec;
      // These logs lie in LogDirectory() and not in scratch, so each one is removed here; the
      // error code keeps a failed removal from throwing.
      std::filesystem::remove(std::filesystem::path(path.view()), ec);
    } catch (const FileErrorException&) {
      EXPECT_FALSE(xGlobal::IsLogOpen());
    }
  }
}

TEST_F(Logger, ConcurrentWritersNeverInterleaveInsideALine) {
  const WString path = scratch.file("threads.log");
  xGlobal::InitUpdater(path, nullptr, nullptr, 0);
  constexpr int kThreads = 4, kLines = 300;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // Every third line goes through WriteError, so both kinds of line compete for the file.
        if (i % 3 == 0) xGlobal::WriteError(WFormat(u"thread %d line %d", t, i));
        else xGlobal::Write(WFormat(u"thread %d line %d", t, i));
      }
    });
  }
  // Reopening while others write: the lock keeps the file object whole.
  std::thread reopener([&] {
    // A given path is appended to, so reopening keeps the lines already written and puts more
    // startup blocks between them.
    for (int i = 0; i < 5; ++i) xGlobal::InitUpdater(path, nullptr, nullptr, 0);
  });
  for (auto& w : writers) w.join();
  reopener.join();
  xGlobal::DeinitUpdater();
  // The second alternative lets the startup blocks' own lines through; the threads' lines are
  // counted separately below.
  const std::regex line(R"(\[\d\d:\d\d:\d\d\](\[ERROR\])? (thread \d line \d+|.*) \n)");
  size_t threadLines = 0;
  for (const auto& l : SplitLines(ReadUtf16(scratch.path() / "threads.log"))) {
    const std::string s = WString(l).ToUtf8();
    EXPECT_TRUE(std::regex_match(s, line)) << s;
    if (s.find("thread ") != std::string::npos) ++threadLines;
  }
  // All 4 * 300 = 1200 lines must be there, so no write may be dropped between the close and the
  // reopening.
  EXPECT_EQ(threadLines, size_t{kThreads * kLines});
}

}  // namespace
}  // namespace salvor
