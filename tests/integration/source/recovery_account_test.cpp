// The account a host hears of an interactive recovery: the totals, one event per file
// with what the engine did, and the parts of the source the parse left out; with and
// without the engine's extensions.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "../account_events.h"
#include "../plugin_host_fixture.h"
#include "contract/engine_extensions.h"
#include "platform/sha256.h"
#include "records/s_cancel.h"

namespace salvor {
namespace {
namespace fs = std::filesystem;
using namespace testing_support;

constexpr const char* kScenario =
    "result 1\n"
    "element type=1 id=1 name=\"C:\"\n"
    "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
    "element type=4 id=3 parent=2 volume=1 size=100 name=\"whole.txt\"\n"
    "element type=4 id=4 parent=2 volume=1 size=200 name=\"cut.txt\"\n"
    "element type=4 id=5 parent=2 volume=1 size=300 name=\"lost.txt\" attributes=\"DELETED\"\n"
    "element type=4 id=6 parent=0 volume=1 size=5 name=\"gone.txt\" attributes=\"HIDDEN|DELETED\"\n"
    "element type=4 id=7 parent=0 volume=1 size=7 name=\"shortcut\" attributes=\"LINK\"\n"
    "problem where=\"Partition 2\" reason=\"no file system could be opened\"\n"
    "save name=\"cut.txt\" result=2 size=50 reason=\"content stops at byte 50\"\n"
    "save name=\"lost.txt\" result=0 reason=\"its clusters are overwritten\"\n"
    "save name=\"gone.txt\" result=-3\n";

struct EngineCase {
  const char* variant;
  bool lastSave;     // the engine tells what each save did
  bool problemSink;  // the engine tells what the parse left out
  bool sha256;       // the engine tells the hash of what it wrote
};

std::vector<uint8_t> Sha256OfFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  os::Sha256 hash;
  EXPECT_TRUE(hash.Update(bytes.data(), bytes.size()));
  const auto digest = hash.Finish();
  return digest ? std::vector<uint8_t>(digest->begin(), digest->end()) : std::vector<uint8_t>();
}

class RecoveryAccount : public PluginHostTest, public ::testing::WithParamInterface<EngineCase> {
 protected:
  std::string EngineVariant() const override { return GetParam().variant; }
};

TEST_P(RecoveryAccount, TellsEveryFileWithWhatTheEngineDid) {
  AccountEvents account;
  ASSERT_TRUE(account.Listen(host_));
  OpenAndParse(kScenario);
  const fs::path out = folder_.path() / "out";
  PostRecovery(out);
  ASSERT_TRUE(WaitForForm(u"Recovered "));
  const fs::path dated = DatedFolderIn(out);

  const auto totals = account.OfKind(abi::kAccountTotals);
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].count, 5u);
  EXPECT_EQ(totals[0].size, 612u);
  // The dated folder, so that a host places its report there even when nothing is written.
  EXPECT_TRUE(fs::equivalent(fs::path(totals[0].output), dated)) << WString(totals[0].output).ToUtf8();

  const auto problems = account.OfKind(abi::kAccountProblem);
  if (GetParam().problemSink) {
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].source, u"Partition 2");
    EXPECT_EQ(problems[0].reason, u"no file system could be opened");
    EXPECT_EQ(problems[0].status, abi::kAccountSkipped);
  } else {
    EXPECT_TRUE(problems.empty());
  }

  struct Expected {
    const char16_t* source;
    int32_t status;
    int32_t saveResult;
    const char16_t* reasonFromEngine;  // with KqLastSave
    const char16_t* reasonOfResult;    // without it
    bool deleted;
    uint64_t size;
    fs::path written;  // empty: nothing
  };
  const Expected expected[] = {
      {u"C/Docs/whole.txt", abi::kAccountRecovered, 1, u"", u"", false, 100, dated / "C" / "Docs" / "whole.txt"},
      {u"C/Docs/cut.txt", abi::kAccountPartial, kSavePartial, u"content stops at byte 50", u"its content stops short",
       false, 200, dated / "C" / "Docs" / "cut.txt"},
      {u"C/Docs/lost.txt", abi::kAccountNotRecovered, 0, u"its clusters are overwritten", u"the engine could not save it",
       true, 300, {}},
      {u"C/gone.txt", abi::kAccountNotRecovered, -3, u"the engine could not save it (result -3)",
       u"the engine could not save it (result -3)", true, 5, {}},
  };
  const auto files = account.OfKind(abi::kAccountFile);
  ASSERT_EQ(files.size(), std::size(expected));
  for (const Expected& x : expected) {
    SCOPED_TRACE(WString(x.source).ToUtf8());
    const AccountRecord* e = account.Find(files, x.source);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->source, x.source);
    EXPECT_EQ(e->status, x.status);
    EXPECT_EQ(e->saveResult, x.saveResult);
    EXPECT_EQ(e->reason, GetParam().lastSave ? x.reasonFromEngine : x.reasonOfResult);
    EXPECT_EQ(e->deleted, x.deleted);
    EXPECT_EQ(e->size, x.size);
    if (!x.written.empty()) {
      EXPECT_TRUE(fs::exists(x.written));
      EXPECT_TRUE(fs::equivalent(fs::path(e->output), x.written)) << WString(e->output).ToUtf8();
      // What lies on disk, a part for a partial file; without the engine's word, nothing.
      EXPECT_EQ(e->sha256, GetParam().sha256 ? Sha256OfFile(x.written) : std::vector<uint8_t>());
    } else {
      if (GetParam().lastSave) {
        EXPECT_EQ(e->output, u"");  // the engine wrote nothing
      }
      EXPECT_TRUE(e->sha256.empty()) << "no hash of a file not written";
    }
  }
  // A symbolic link is told as a link, not as a file whose content a host would read.
  const auto links = account.OfKind(abi::kAccountLink);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].source, u"C/shortcut");
  EXPECT_EQ(links[0].status, abi::kAccountRecovered);
  EXPECT_TRUE(links[0].sha256.empty()) << "a link has no content of its own";
  EXPECT_TRUE(account.OfKind(abi::kAccountFolder).empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, RecoveryAccount,
                         ::testing::Values(EngineCase{"", true, true, true},
                                           EngineCase{"without-KqLastSave", false, true, false},
                                           EngineCase{"without-KqLastSaveSha256", true, true, false},
                                           EngineCase{"without-KqSetProblemSink", true, false, true}),
                         [](const ::testing::TestParamInfo<EngineCase>& info) {
                           const std::string v = info.param.variant;
                           return v.empty() ? std::string("FullEngine") : v.substr(v.find('-') + 1) + "Missing";
                         });

// The engine's own path wins over the one the plug-in asked for: it may have chosen
// another name.
TEST_F(PluginHostTest, AccountTakesThePathTheEngineReports) {
  AccountEvents account;
  ASSERT_TRUE(account.Listen(host_));
  OpenAndParse(
      "element type=1 id=1 name=\"V\"\n"
      "element type=4 id=2 parent=0 volume=1 size=3 name=\"a.txt\"\n"
      "save name=\"a.txt\" reported-path=\"elsewhere/a (2).txt\"\n");
  PostRecovery(folder_.path() / "out");
  ASSERT_TRUE(WaitForForm(u"Recovered "));
  const auto files = account.OfKind(abi::kAccountFile);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].output, u"elsewhere/a (2).txt");
  EXPECT_EQ(files[0].status, abi::kAccountRecovered);
}

// A run's last event says how it ended: a cancelled run has no closing form, so this is
// the only word a host gets that it is over.
struct EndingCase {
  const char* name;
  const char* saves;
  bool cancel;  // the host cancels the recovery (only) while the first file is saved
  int32_t ending;
  size_t filesTold;
};

class RunEnding : public PluginHostTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(RunEnding, IsTheRunsLastEvent) {
  const EndingCase& c = GetParam();
  AccountEvents account;
  ASSERT_TRUE(account.Listen(host_));
  OpenAndParse(std::string("element type=1 id=1 name=\"V\"\n"
                           "element type=4 id=2 parent=0 volume=1 size=3 name=\"a.txt\"\n"
                           "element type=4 id=3 parent=0 volume=1 size=3 name=\"b.txt\"\n") +
               c.saves);
  // Account events are no queries: the host's waits do not see them come.
  const auto told = [&](int32_t kind) {
    for (int i = 0; i < 2000 && account.OfKind(kind).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !account.OfKind(kind).empty();
  };
  PostRecovery(Out());
  if (c.cancel) {
    // The scripted save waits for the cancel byte, so the first file is still under way.
    ASSERT_TRUE(told(abi::kAccountTotals));
    sCancel stop(kCancelStop, kCancelRunOn);
    ASSERT_EQ(host_.Post(query_type::kCancel, &stop), 0);
  }
  ASSERT_TRUE(told(abi::kAccountEnded));
  const auto all = account.All();
  ASSERT_EQ(all.back().kind, abi::kAccountEnded);
  EXPECT_EQ(all.back().status, c.ending);
  EXPECT_EQ(account.OfKind(abi::kAccountEnded).size(), 1u);
  EXPECT_EQ(account.OfKind(abi::kAccountFile).size(), c.filesTold);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunEnding,
    ::testing::Values(EndingCase{"Finished", "", false, abi::kEndedFinished, 2},
                      EndingCase{"Cancelled", "save name=\"a.txt\" wait-cancel=1\n", true, abi::kEndedCancelled, 1},
                      EndingCase{"CannotWrite", "save name=\"a.txt\" result=-5\n", false, abi::kEndedFailed, 1}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace salvor
