// A whole recovery through every failure point of the files it writes: the n-th open,
// write, close, flush or folder of a kind fails (a full disk, an I/O error), for n = 1, 2 …
// until a run makes fewer such calls. Each time nothing is counted that is not whole on
// disk, nothing is on disk cut short, and every file not recovered is named with a reason.
// The engine's own calls fail through its scenario (the engine is a module of its own);
// the plug-in's (its folders, its log) in this process.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "abi/query_types.h"
#include "abi/recovery_account.h"
#include "base/failures.h"
#include "platform/fault_injection.h"
#include "platform/utf8.h"
#include "records/s_obj_id.h"
#include "source/recover_run.h"
#include "source_fixture.h"

namespace salvor {
namespace {
using namespace testing_support;
namespace fs = std::filesystem;

// What the source holds: name and size (saved with the counter pattern, byte i = i mod 251).
// One file of several 64 KiB writes, small ones, an empty one, two folders.
const std::map<std::string, uint64_t> kFiles = {
    {"C/Docs/big.bin", 200000}, {"C/Docs/small.txt", 5}, {"C/Docs/Deeper/two.bin", 70000}, {"C/empty", 0}};

constexpr const char* kSource =
    "result 1\n"
    "element type=1 id=1 name=\"C:\"\n"
    "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
    "element type=4 id=3 parent=2 volume=1 size=200000 name=\"big.bin\"\n"
    "element type=4 id=4 parent=2 volume=1 size=5 name=\"small.txt\"\n"
    "element type=2 id=5 parent=2 volume=1 name=\"Deeper\"\n"
    "element type=4 id=6 parent=5 volume=1 size=70000 name=\"two.bin\"\n"
    "element type=4 id=7 parent=0 volume=1 size=0 name=\"empty\"\n"
    "save-default pattern=counter\n";

bool IsWhole(const fs::path& file, uint64_t size) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) != size) return false;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (uint64_t i = 0; i < size; ++i)
    if (static_cast<uint8_t>(bytes[i]) != i % 251) return false;
  return true;
}

// A failure of the plug-in's own calls, in this process.
struct PluginFault {
  os::FileCall call;
  uint32_t n;
  os::InjectedError error;
};

class FailingWrites : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ParseForRecovery(kSource);
  }
  void TearDown() override { os::ClearInjectedFaults(); }

  struct Run {
    bool struck = false;
    bool stopped = false;  // ended by the file error (a full output, a refused save)
    uint32_t files = 0;    // what the recovery counted, when it ran to its end
    std::vector<AccountEntry> entries;
    fs::path out;
  };

  // One recovery into a folder of its own; `engineFaults` are scenario lines, or empty.
  Run Recover(int number, const std::string& engineFaults, const PluginFault* pluginFault = nullptr) {
    Run run;
    const std::string tag = std::to_string(number);
    run.out = folder_.path() / ("out-" + tag);
    fs::create_directories(run.out);
    const fs::path calls = folder_.path() / ("calls-" + tag);
    // A scenario of its own name: the engine reads it at the first save, and arms its fault.
    engine_->SetSource(W(folder_.Write("source-" + tag + ".scn", std::string(kSource) + engineFaults +
                                                                      "calls \"" + calls.generic_string() + "\"\n")));
    AccountRecorder account;
    FinishedQuery query;
    uint32_t folders = 0;
    if (pluginFault != nullptr) os::FailNthCall(pluginFault->call, pluginFault->n, pluginFault->error);
    try {
      RunRecovery(query, RecoverRecord(W(run.out) + u"\\", {sObjID(kTopLayerMarker)}), folders, run.files,
                  engine_.get(), true);
    } catch (const FileErrorException&) {
      run.stopped = true;  // said to the host; the account is checked all the same
    }
    if (pluginFault != nullptr) {
      run.struck = os::InjectedFaultFired(pluginFault->call);
      os::ClearInjectedFaults();
    } else {
      std::ifstream in(calls);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      run.struck = text.find("fault struck") != std::string::npos;
    }
    run.entries = account.OfKind(abi::kAccountFile);
    return run;
  }

  // The files the account calls recovered.
  static uint32_t Recovered(const Run& run) {
    return static_cast<uint32_t>(std::count_if(run.entries.begin(), run.entries.end(), [](const AccountEntry& e) {
      return e.status == abi::kAccountRecovered;
    }));
  }

  // The account, the count and the disk agree, and every file is either whole or said.
  static void ExpectHonest(const Run& run) {
    const fs::path dated = DatedFolderIn(run.out);
    uint32_t recovered = 0;
    std::set<std::string> told;
    for (const AccountEntry& e : run.entries) {
      const std::string source = Utf16ToUtf8(e.source);
      told.insert(source);
      if (e.status != abi::kAccountRecovered) {
        EXPECT_FALSE(e.reason.empty()) << source << " not recovered without a reason";
        continue;
      }
      ++recovered;
      ASSERT_TRUE(kFiles.count(source)) << source;
      EXPECT_TRUE(IsWhole(fs::path(e.output), kFiles.at(source))) << source << " counted but not whole";
    }
    if (!run.stopped) {
      EXPECT_EQ(run.files, recovered) << "the count is the account's";
    }
    for (const auto& entry : kFiles) {
      // Only a run stopped by the file error may leave a file untold.
      if (!run.stopped) {
        EXPECT_TRUE(told.count(entry.first)) << entry.first << " never told";
      }
    }
    // Every file on disk is named by the account: recovered (and whole, as above), or
    // not recovered with its path, so that a part that stays is said.
    if (!dated.empty()) {
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(dated)) {
        if (!e.is_regular_file()) continue;
        const bool named = std::any_of(run.entries.begin(), run.entries.end(), [&](const AccountEntry& a) {
          return !a.output.empty() && fs::path(a.output) == e.path();
        });
        EXPECT_TRUE(named) << fs::relative(e.path(), dated).generic_string() << " on disk and not said";
      }
    }
  }

  int runs_ = 0;
};

// The n-th open, write or close of the engine's saves fails; then once more with the
// removal of what was written failing too, so that a part stays on disk.
TEST_F(FailingWrites, TheEnginesOwnFileCallsFailAtEveryPoint) {
  const struct {
    const char* call;
    const char* also;  // a second scenario line, or empty
  } cases[] = {{"open", ""},
               {"write", ""},
               {"close", ""},
               {"write", "fault call=remove n=1 error=access\n"},
               {"close", "fault call=remove n=1 error=access\n"}};
  for (const auto& c : cases) {
    for (const char* error : {"nospace", "io"}) {
      uint32_t n = 1;
      for (;; ++n) {
        SCOPED_TRACE(std::string(c.call) + " " + error + " " + c.also + " n=" + std::to_string(n));
        // The first fault line is the one the call log says struck.
        const Run run = Recover(++runs_,
                                std::string("fault call=") + c.call + " n=" + std::to_string(n) + " error=" + error +
                                    "\n" + c.also);
        ExpectHonest(run);
        if (!run.struck) {
          EXPECT_EQ(Recovered(run), kFiles.size()) << "no fault, every file";
          break;
        }
        EXPECT_LT(Recovered(run), kFiles.size()) << "a fault that struck is seen";
        ASSERT_LT(n, 100u) << "the run never ends its calls";
      }
      EXPECT_GT(n, 2u) << "a run makes several such calls";
    }
  }
}

// A folder refused for a full disk stops the recovery, for an I/O error only its files;
// the log's failures are one kind whatever the error.
TEST_F(FailingWrites, ThePluginsOwnFoldersAndLogFailAtEveryPoint) {
  const struct {
    const char* name;
    os::FileCall call;
    os::InjectedError error;
  } cases[] = {{"mkdir", os::FileCall::MakeDirectory, os::InjectedError::NoSpace},
               {"mkdir", os::FileCall::MakeDirectory, os::InjectedError::IoError},
               {"log write", os::FileCall::Write, os::InjectedError::IoError},
               {"log flush", os::FileCall::Flush, os::InjectedError::IoError}};
  for (const auto& c : cases) {
    uint32_t n = 1;
    for (;; ++n) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(c.error)) + " n=" + std::to_string(n));
      const PluginFault fault{c.call, n, c.error};
      const Run run = Recover(++runs_, "", &fault);
      ExpectHonest(run);
      if (!run.struck) {
        EXPECT_EQ(Recovered(run), kFiles.size()) << "no fault, every file";
        break;
      }
      ASSERT_LT(n, 1000u) << "the run never ends its calls";
    }
    EXPECT_GT(n, 1u) << "a run makes such calls";
  }
}

}  // namespace
}  // namespace salvor
